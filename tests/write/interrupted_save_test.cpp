// A save killed at any moment leaves the book either as it was or as the finished save made it,
// byte for byte, and the next save removes what the killed one left beside it. The saves here must
// move the audio (the tag outgrows its room), each in a process of its own (save_child).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "fixtures.h"
#include "platform/replacement_name.h"
#include "test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using testing::ChildProcess;
using testing::path_text;
using testing::read_file_bytes;

// Kill points spread evenly over the save's length, which varies with the disk's flushes: each
// kill that comes too late narrows the span, until kLiveKills kills have ended a running save.
constexpr int kLiveKills = 30;
constexpr int kMaxKills = 3 * kLiveKills;

std::unique_ptr<ChildProcess> start_save(const fs::path& book) {
  return ChildProcess::start({testing::sibling_program("save_child"), path_text(book), "Killed"});
}

class InterruptedSave : public ::testing::TestWithParam<const char*> {};

TEST_P(InterruptedSave, LeavesTheOriginalOrTheResultAndTheNextSaveCleansUp) {
  const std::string name = GetParam();
  const std::string book_name = "book." + name.substr(name.rfind('.') + 1);
  testing::TempDir dir;
  const fs::path book = dir.path() / book_name;
  const std::string original = testing::write_fixture_bytes(name);

  steady_clock::duration span{};
  std::string finished;
  for (int run = 0; run < 3; ++run) {
    testing::write_file_bytes(book, original);
    auto whole = start_save(book);
    ASSERT_TRUE(whole && whole->wait_for_byte());
    const auto started = steady_clock::now();
    ASSERT_EQ(whole->wait(), 0);
    span = std::max(span, steady_clock::now() - started);
    finished = read_file_bytes(book);
  }
  ASSERT_NE(finished, original);

  int kept = 0, done = 0, live = 0;
  for (int point = 0; point < kMaxKills && live < kLiveKills; ++point) {
    testing::write_file_bytes(book, original);
    auto save = start_save(book);
    ASSERT_TRUE(save && save->wait_for_byte());
    const double golden_step = 0.6180339887 * point;
    std::this_thread::sleep_for(span * (golden_step - static_cast<int>(golden_step)));
    if (save->kill()) {
      ++live;
    } else {
      span = span * 9 / 10;
    }
    const std::string now = read_file_bytes(book);
    ASSERT_TRUE(now == original || now == finished) << "killed at point " << point;
    (now == original ? kept : done) += 1;
    for (const std::string& entry : testing::file_names_in(dir.path())) {
      EXPECT_TRUE(entry == book_name || is_replacement_name(entry, book_name)) << entry;
    }
  }
  RecordProperty("kept_original", kept);
  RecordProperty("finished", done);
  RecordProperty("live_kills", live);
  EXPECT_GE(live, kLiveKills);

  auto next = start_save(book);
  ASSERT_TRUE(next && next->wait_for_byte());
  ASSERT_EQ(next->wait(), 0);
  EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{book_name});
}

INSTANTIATE_TEST_SUITE_P(MovingSaves, InterruptedSave,
                         ::testing::Values("long.mp3", "long.m4b", "long.ogg"));

}  // namespace
}  // namespace quillmoor
