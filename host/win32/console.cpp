#include "console.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace quillmoor_host {
namespace {

std::atomic<bool> interrupt_seen{false};

// Runs on a thread of its own. The first Ctrl-C (or Ctrl-Break) is handled here; for a second
// one the default handler ends the process.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return interrupt_seen.exchange(true) ? FALSE : TRUE;
}

}  // namespace

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

void watch_interrupts() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool interrupted() { return interrupt_seen.load(); }

}  // namespace quillmoor_host
