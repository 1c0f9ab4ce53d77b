/*
 * Starts a child with posix_spawn and tracks it through its pid and the read end of a pipe on its
 * standard output. The parent gives up its own write end after spawning, so a read reports the end
 * once no process holds the pipe open for writing. A pid can be reaped only once, so kill() and
 * wait() share the `ended` flag and the stored exit code.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace quillmoor::testing {

struct ChildProcess::Handle {
  pid_t pid = -1;
  int output = -1;
  bool ended = false;
  int exit_code = -1;
};

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& command,
                                                  const std::vector<std::string>& environment) {
  int pipe_ends[2];
  // Close-on-exec keeps the original pipe descriptors out of the child; the copy that dup2 puts on
  // standard output does not carry the flag.
  if (command.empty() || ::pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<char*> argv;
  // These pointers borrow the callers' strings, which outlive the spawn call.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  auto handle = std::make_unique<Handle>();
  const int spawned =
      posix_spawn(&handle->pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    // posix_spawn returns its error number instead of setting errno.
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return nullptr;
  }
  handle->output = pipe_ends[0];
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(handle)));
}

ChildProcess::~ChildProcess() {
  kill();
  ::close(handle_->output);
}

bool ChildProcess::wait_for_byte() {
  char byte;
  for (;;) {
    const ssize_t n = ::read(handle_->output, &byte, 1);
    if (n == 1) return true;
    // Zero bytes means the pipe has no writer left; an interrupted read is tried again.
    if (n == 0 || errno != EINTR) return false;
  }
}

bool ChildProcess::kill() {
  if (handle_->ended) return false;
  int status = 0;
  // WNOHANG gives 0 while the child runs. Otherwise this call has reaped it, so the status must be
  // stored below. An unreaped child keeps its pid, so the signal cannot reach another process.
  const bool running = ::waitpid(handle_->pid, &status, WNOHANG) == 0;
  if (running) {
    ::kill(handle_->pid, SIGKILL);
    wait();
  } else {
    handle_->ended = true;
    handle_->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return running;
}

int ChildProcess::wait() {
  if (handle_->ended) return handle_->exit_code;
  int status = 0;
  while (::waitpid(handle_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  handle_->ended = true;
  handle_->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return handle_->exit_code;
}

}  // namespace quillmoor::testing
