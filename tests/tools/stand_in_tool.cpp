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
#include <cstdio>
#include <string>
#include <vector>

#include "json/json.h"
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

}  // namespace

int main(int argc, char** argv) {
  namespace testing = quillmoor::testing;
  testing::use_binary_streams();
  const std::vector<std::string> args = testing::received_arguments(argc, argv);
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
