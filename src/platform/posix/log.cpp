#include "platform/log.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace quillmoor {
namespace {

// A host whose stderr is a closed pipe must not be killed by SIGPIPE: the signal is blocked for
// this thread during the write and a SIGPIPE that the write raised is taken back.
void write_without_sigpipe(const std::string& line) {
  sigset_t pipe_set, old_set, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);

  ssize_t written;
  do {
    written = ::write(STDERR_FILENO, line.data(), line.size());
  } while (written < 0 && errno == EINTR);

  if (written < 0 && errno == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_set, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
}

}  // namespace

void log_line(std::string_view message) {
  const int saved_errno = errno;
  std::string line;
  line.reserve(message.size() + 13);
  line.append("[quillmoor] ").append(message).push_back('\n');
  write_without_sigpipe(line);  // fails harmlessly with EBADF when there is no stderr
  errno = saved_errno;
}

}  // namespace quillmoor
