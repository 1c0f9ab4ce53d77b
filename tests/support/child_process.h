// Programs the tests start and stop from outside, as a user's kill or a second program would:
// standard output comes back through a pipe, standard input is the null device, standard error is
// the test's own (so what a child says of a failure lands in the test's output), and kill() ends
// the child without warning (SIGKILL, TerminateProcess). One thread uses an object.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::testing {

class ChildProcess {
 public:
  // Runs command[0] (a path) with the arguments command[1...], in this process's environment
  // with the "NAME=value" entries of `environment` added; none when it cannot be started (the
  // reason goes to standard error).
  // Arguments must not hold quotes (Windows passes them on one command line).
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& command,
                                             const std::vector<std::string>& environment = {});

  // Kills the child if it still runs.
  ~ChildProcess();

  // Waits until the child writes a byte; false when it ended without writing one.
  bool wait_for_byte();
  // Ends the child at once and waits for its end; false when it had already ended by itself.
  bool kill();
  // Waits for the child's end; its exit code (-1 when a signal ended it).
  int wait();

  struct Handle;

 private:
  explicit ChildProcess(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// A program built beside this test program, by its base name ("save_child").
std::string sibling_program(std::string_view base_name);

}  // namespace quillmoor::testing
