// A stand-in for ffmpeg and ffprobe: it reports what it received and does what its first
// argument asks, so the process layer is proven where the real tools cannot run.
//
//   ARGS...               print ARGS as one JSON array line; exit 0
//   --exit N ARGS...      print ARGS likewise; exit N
//   --flood N             write N bytes to standard output and N to standard error, interleaved
//   --stdin               read standard input to its end; print the byte count
//   --relay COMMAND...    run COMMAND sharing this process's three streams; exit with its code,
//                         or 99 when it could not start
//   --fds                 print the open descriptor numbers as a JSON array (null where unknown)
//
// A copy that finds a script beside itself, named as its own file plus ".json" (ffprobe.json for
// a copy named ffprobe), plays a tool whose arguments are fixed by its caller instead: it appends
// its arguments as one JSON array line to its own file name plus ".log", writes the script's
// "stdout" and "stderr" texts, writes its "output" text into the file named by the last
// argument, and exits with its "exit" code (0 when absent). With a "hold" path, it first reads that
// file to its end: a FIFO there keeps the tool, and the call that runs it, going until its writer
// closes it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/json_reader.h"
#include "platform/executable.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "tool_test_platform.h"

namespace {

using quillmoor::Json;

void print_line(const Json& value) {
  const std::string line = value.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void flood(std::size_t bytes) {
  const std::string chunk(4096, 'x');
  for (std::size_t written = 0; written < bytes; written += chunk.size()) {
    const std::size_t n = std::min(chunk.size(), bytes - written);
    std::fwrite(chunk.data(), 1, n, stdout);
    std::fwrite(chunk.data(), 1, n, stderr);
  }
}

std::size_t count_standard_input() {
  std::size_t total = 0;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin)) total += n;
  return total;
}

// The program's own path and the script beside it, if there is one.
struct Script {
  std::string program;
  Json steps;
};

std::optional<Script> script_beside_this_program() {
  const auto program = quillmoor::host_executable_path();
  if (!program) return std::nullopt;
  std::ifstream file(quillmoor::os_path(*program + ".json"), std::ios::binary);
  if (!file) return std::nullopt;
  auto steps = quillmoor::read_json(std::string(std::istreambuf_iterator<char>(file), {}));
  if (!steps || !steps->is_object()) return std::nullopt;
  return Script{*program, std::move(*steps)};
}

int play(const Script& script, const std::vector<std::string>& args) {
  std::ofstream(quillmoor::os_path(script.program + ".log"), std::ios::binary | std::ios::app)
      << Json(args).dump() << "\n";
  if (script.steps.contains("hold")) {
    std::ifstream hold(quillmoor::os_path(script.steps.value("hold", "")), std::ios::binary);
    hold.ignore(std::numeric_limits<std::streamsize>::max());
  }
  const std::string out = script.steps.value("stdout", "");
  const std::string err = script.steps.value("stderr", "");
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  if (script.steps.contains("output") && !args.empty()) {
    std::ofstream(quillmoor::os_path(args.back()), std::ios::binary)
        << script.steps.value("output", "");
  }
  return script.steps.value("exit", 0);
}

}  // namespace

int main(int argc, char** argv) {
  namespace testing = quillmoor::testing;
  testing::use_binary_streams();
  const std::vector<std::string> args = testing::received_arguments(argc, argv);
  if (const auto script = script_beside_this_program()) return play(*script, args);
  const std::string mode = args.empty() ? "" : args[0];
  if (mode == "--exit" && args.size() >= 2) {
    print_line(Json(std::vector<std::string>(args.begin() + 2, args.end())));
    return std::stoi(args[1]);
  }
  if (mode == "--flood" && args.size() == 2) {
    flood(std::stoul(args[1]));
    return 0;
  }
  if (mode == "--stdin") {
    print_line(count_standard_input());
    return 0;
  }
  if (mode == "--relay") {
    std::fflush(stdout);
    return quillmoor::run_sharing_streams(std::vector<std::string>(args.begin() + 1, args.end()))
        .value_or(99);
  }
  if (mode == "--fds") {
    const auto descriptors = testing::open_descriptors();
    print_line(descriptors ? Json(*descriptors) : Json());
    return 0;
  }
  print_line(Json(args));
  return 0;
}
