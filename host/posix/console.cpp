#include "console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace quillmoor_host {
namespace {

std::atomic<bool> interrupt_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void on_interrupt(int) { interrupt_seen.store(true); }

}  // namespace

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void watch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // The handler is removed once it ran, so a second Ctrl-C ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return interrupt_seen.load(); }

}  // namespace quillmoor_host
