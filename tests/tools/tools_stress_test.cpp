// Many host threads at once: configure, initialize, get_stream_url, lookups and child processes.
// No deadlock (one shows as the test's timeout, after its "[ RUN ]" line), every answer consistent
// with some setting, no child holding a descriptor another thread's pipe put there, and nothing
// left open after.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "test_support.h"
#include "tool_test_platform.h"
#include "tool_test_support.h"
#include "tools/tool_locator.h"

namespace quillmoor {
namespace {

using testing::call_plugin;

constexpr int kThreads = 6;
// Thirty consecutive rounds give each thread every one of the five actions six times.
constexpr int kRoundsPerThread = 30;

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(ToolsStress, ConcurrentSettingsLookupsAndChildren) {
  testing::reset_settings();
  const testing::ToolLayout files("ffprobe");
  // Each plugin folder leads to a different ffprobe: the first holds it directly, the second has
  // it in a neighbouring folder. The path found therefore tells which setting was used.
  files.create({"one/quillmoor/{tool}", "two/Brannoway/bin/{tool}"});
  const std::string tool = testing::stand_in_tool();
  const std::vector<std::string> plugin_dirs = {files.expand("{root}/one/quillmoor"),
                                                files.expand("{root}/two/quillmoor")};
  const std::vector<std::string> probes = {files.expand("{root}/one/quillmoor/{tool}"),
                                           files.expand("{root}/two/Brannoway/bin/{tool}")};
  const std::vector<std::string> ffmpegs = {tool, files.expand("{root}/absent ffmpeg")};
  // Both settings are filled before the threads start, so no lookup meets an empty one.
  call_plugin("configure", Json{{"ffmpeg_path", ffmpegs[0]}});
  call_plugin("initialize", Json{{"plugin_path", plugin_dirs[0]}});

  // What a child inherits when nothing else runs; anything more later is a leaked pipe end.
  const auto descriptors_run = run_capturing_output({tool, "--fds"});
  ASSERT_TRUE(descriptors_run);
  const Json baseline = Json::parse(descriptors_run->standard_output);
  // Counted after one child has run, so whatever that first run leaves open for good is part of
  // the starting figure.
  const auto handles_before = testing::open_handle_count();

  // Threads only record faults, under this lock; the test's own thread checks them after the
  // joins.
  std::mutex mutex;
  std::vector<std::string> faults;
  const auto fault = [&](std::string what) {
    std::lock_guard lock(mutex);
    faults.push_back(std::move(what));
  };
  const auto round = [&](int thread, int i) {
    const std::size_t pick = static_cast<std::size_t>(thread + i) % 2;
    switch ((thread + i) % 5) {
      case 0:
        call_plugin("configure", Json{{"ffmpeg_path", ffmpegs[pick]}});
        break;
      case 1:
        call_plugin("initialize", Json{{"plugin_path", plugin_dirs[pick]}});
        break;
      case 2: {
        const Json result =
            call_plugin("get_stream_url", Json{{"file_path", "a b.m4b"}, {"seek", "3"}}).json();
        const auto command = result["command"].get<std::vector<std::string>>();
        // Another thread may change the setting at any moment, so either path is right, but
        // nothing else is.
        if (!contains(ffmpegs, command.at(0))) fault("stream command from " + command[0]);
        // The absent ffmpeg is a valid answer that cannot be started.
        if (command[0] != tool) break;
        const auto run = run_capturing_output(command);
        if (!run) {
          fault("stream command did not run");
        } else if (Json::parse(run->standard_output) !=
                   Json(std::vector(command.begin() + 1, command.end()))) {
          fault("stream command arguments: " + run->standard_output);
        }
        break;
      }
      case 3:
        if (const std::string found = find_ffprobe(); !contains(probes, found))
          fault("ffprobe at " + found);
        break;
      default: {
        const auto run = run_capturing_output({tool, "--fds"});
        if (!run) {
          fault("descriptor listing did not run");
        } else if (Json::parse(run->standard_output) != baseline) {
          fault("child descriptors " + run->standard_output);
        }
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRoundsPerThread; ++i) round(t, i);
    });
  }
  // After this no thread uses the locals captured by reference, and `faults` can be read without
  // the lock.
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(faults, std::vector<std::string>());
  // Where handles cannot be counted both sides are empty and compare equal.
  EXPECT_EQ(testing::open_handle_count(), handles_before);
  testing::reset_settings();
}

}  // namespace
}  // namespace quillmoor
