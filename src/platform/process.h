// Child processes started from an argument list, never through a shell. command[0] names the
// program and is used as given: a relative path is taken from the working directory, and no
// search path is consulted. Children inherit the host process's environment and working
// directory and get no creation flags (on Windows only the one that passes the handle list).
// They receive no handle or descriptor of ours besides their three standard streams, so runs on
// different threads never hold each other's pipes open.
// Every function waits for the child's end without a time limit. No lock is taken; any number
// of threads may run children at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmoor {

// What a finished child left: its exit code (on POSIX, 128 + the signal number when a signal
// ended it) and every byte it wrote to standard output.
struct CapturedRun {
  int exit_code = 0;
  std::string standard_output;
};

// Runs command[0] with the arguments command[1...]. Standard input reads the null device,
// standard output is read to its end, standard error goes to the null device. None when the
// child could not be started (empty command, missing or unrunnable program, an argument the
// system cannot pass) or its output could not be read.
std::optional<CapturedRun> run_capturing_output(const std::vector<std::string>& command);

// Runs the command with the host process's three standard streams (the null device stands in
// for one the host lacks). Its exit code, or none when it could not be started.
std::optional<int> run_sharing_streams(const std::vector<std::string>& command);

}  // namespace quillmoor
