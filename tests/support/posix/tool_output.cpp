/*
 * Forks a child that runs the program, found through PATH, and collects its output until the pipe
 * closes.
 */
#include "tool_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace quillmoor::testing {

std::optional<std::string> tool_output(const std::string& program,
                                       const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 becomes "none" below.
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[65536];
  // Reading comes before waitpid: a child with more output than the pipe holds would otherwise
  // block and never exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace quillmoor::testing
