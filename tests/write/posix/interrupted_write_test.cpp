// A save killed at any moment leaves the book either as it was or as the finished save made it,
// byte for byte. The saves here must move the audio (the tag outgrows its room).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "stderr_capture.h"
#include "test_support.h"
#include "write/write_metadata.h"
#include "write_fixtures.h"

namespace quillmoor {
namespace {

using quillmoor::testing::path_text;
using quillmoor::testing::read_file_bytes;

// A new title and a description far larger than any padding.
bool save_with_new_tags(const std::filesystem::path& path, const std::string&) {
  const Json params = {{"file_path", path_text(path)},
                       {"title", "Interrupted title"},
                       {"description", std::string(100000, 'c')}};
  return handle_write_metadata(params).ok();
}

class InterruptedSave : public ::testing::TestWithParam<const char*> {};

TEST_P(InterruptedSave, LeavesTheOriginalOrTheResult) {
  const std::string name = GetParam();
  const std::string extension = name.substr(name.rfind('.') + 1);
  quillmoor::testing::TempDir dir;
  const auto book = dir.path() / ("book." + extension);
  const std::string original = quillmoor::testing::write_fixture_bytes(name);

  quillmoor::testing::StderrCapture quiet;  // the log of some hundred saves
  quillmoor::testing::write_file_bytes(book, original);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_with_new_tags(book, extension));
  const auto full = std::chrono::steady_clock::now() - started;
  const std::string finished = read_file_bytes(book);
  ASSERT_NE(finished, original);

  constexpr int kPoints = 30;
  int kept = 0, done = 0;
  for (int point = 0; point < kPoints; ++point) {
    quillmoor::testing::write_file_bytes(book, original);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(save_with_new_tags(book, extension) ? 0 : 1);
    std::this_thread::sleep_for(full * 2 * point / kPoints);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = read_file_bytes(book);
    ASSERT_TRUE(now == original || now == finished) << "killed at point " << point;
    (now == original ? kept : done) += 1;
  }
  RecordProperty("kept_original", kept);
  RecordProperty("finished", done);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string file = path_text(entry.path().filename());
    EXPECT_TRUE(file == "book." + extension ||
                file.rfind(".book." + extension + ".quillmoor-", 0) == 0)
        << file;
  }
}

INSTANTIATE_TEST_SUITE_P(MovingSaves, InterruptedSave,
                         ::testing::Values("long.mp3", "long.m4b", "long.ogg"));

}  // namespace
}  // namespace quillmoor
