#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quillmoor {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { ready_ = posix_spawn_file_actions_init(&actions_) == 0; }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() {
    if (ready_) posix_spawn_file_actions_destroy(&actions_);
  }

  bool ready() const { return ready_; }
  void dup_onto(int fd, int target) {
    ready_ = ready_ && posix_spawn_file_actions_adddup2(&actions_, fd, target) == 0;
  }
  void open_null_device(int target, int flags) {
    ready_ =
        ready_ && posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ready_ = false;
};

// Starts the command; none when exec cannot take it (an argument holding a NUL byte) or the
// system refuses. posix_spawn, not posix_spawnp: the program path is never looked up on PATH.
std::optional<pid_t> spawn(const std::vector<std::string>& command,
                           const posix_spawn_file_actions_t* actions) {
  if (command.empty()) return std::nullopt;
  std::vector<char*> argv;
  for (const std::string& argument : command) {
    if (argument.find('\0') != std::string::npos) return std::nullopt;
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return std::nullopt;
  return pid;
}

std::optional<int> wait_for_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

bool read_to_end(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

std::optional<CapturedRun> run_capturing_output(const std::vector<std::string>& command) {
  // Both ends are close-on-exec from birth, so a child another thread starts meanwhile never
  // inherits them; only the dup2 onto this child's descriptor 1 survives its exec.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);

  // The pipe goes onto 1 before 0 and 2 are replaced, in case it came out as 0 or 2 itself.
  SpawnActions actions;
  actions.dup_onto(write_end.get(), STDOUT_FILENO);
  actions.open_null_device(STDIN_FILENO, O_RDONLY);
  actions.open_null_device(STDERR_FILENO, O_WRONLY);
  if (!actions.ready()) return std::nullopt;

  const std::optional<pid_t> pid = spawn(command, actions.get());
  write_end.reset();
  if (!pid) return std::nullopt;

  CapturedRun run;
  const bool complete = read_to_end(read_end.get(), run.standard_output);
  // Closing first lets a child still writing end on a broken pipe instead of blocking forever.
  read_end.reset();
  const std::optional<int> exit_code = wait_for_exit(*pid);
  if (!complete || !exit_code) return std::nullopt;
  run.exit_code = *exit_code;
  return run;
}

std::optional<int> run_sharing_streams(const std::vector<std::string>& command) {
  const std::optional<pid_t> pid = spawn(command, nullptr);
  if (!pid) return std::nullopt;
  return wait_for_exit(*pid);
}

}  // namespace quillmoor
