/*
 * Runs one save in a forked child and brings its answer back over a pipe, so whatever `prepare`
 * changes ends with that child.
 */
#include "forked_save.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "write/write_metadata.h"

namespace quillmoor::testing {

std::string save_in_forked_child(const Json& params, const std::function<bool()>& prepare) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(ends[0]);
    const int null_device = ::open("/dev/null", O_WRONLY);
    ::dup2(null_device, STDERR_FILENO);
    if (!prepare()) ::_exit(1);
    const MethodResult saved = handle_write_metadata(params);
    const std::string answer = saved.ok() ? "success" : saved.error();
    static_cast<void>(::write(ends[1], answer.data(), answer.size()));
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  char buffer[4096];
  // Reading to the end of the pipe before waitpid keeps a long answer from blocking the child; the
  // end comes only because the parent closed its own write end.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child could not prepare";
  return answer;
}

}  // namespace quillmoor::testing
