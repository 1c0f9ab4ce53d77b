/*
 * Spawns a child with its standard streams redirected, drains its output and reaps it; the fixture
 * folder is built by one such run, its path then kept for the life of the process.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace quillmoor::bench {

int run(const std::vector<std::string>& args, std::string* out, ChildErrors errors) {
  std::vector<char*> argv;
  // These pointers borrow the strings in `args`, which must stay unchanged until the spawn
  // returns.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out) {
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errors == ChildErrors::drop) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    // The parent's write end has to go before the loop, or `read` would never see end of file.
    close(pipe_fds[1]);
    char buffer[65536];
    ssize_t n;
    // Drained before `waitpid`, since a child blocked on a full pipe would never exit.
    while (spawned == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
      out->append(buffer, n);
    close(pipe_fds[0]);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::filesystem::path& fixture_dir() {
  // Runs once even with concurrent callers; if it throws, the next call tries again.
  static const std::filesystem::path dir = [] {
    const std::filesystem::path root = QUILLMOOR_FIXTURE_DIR;
    if (run({QUILLMOOR_FIXTURE_PYTHON, QUILLMOOR_FIXTURE_SCRIPT, root.string()}) != 0) {
      throw std::runtime_error("make_fixtures.py failed");
    }
    return root / "audio";
  }();
  return dir;
}

}  // namespace quillmoor::bench
