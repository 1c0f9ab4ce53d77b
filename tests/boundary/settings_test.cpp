/*
 * Checks the two process-wide settings cells, one filled by "initialize" and one by "configure".
 * The tests send calls through call_plugin and then read the cells directly, taking the same locks
 * the cells carry. The cells outlive each test, so the std::nullopt expectations hold only while
 * nothing earlier in the process has stored a path. That is why the threaded test, which fills
 * both cells, comes last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/settings.h"
#include "test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;

// The returned copy is made before the lock is released, so callers compare a value that no writer
// can change.
std::optional<std::string> read_plugin_dir() {
  std::shared_lock lock(plugin_dir().lock);
  return plugin_dir().value;
}

std::optional<std::string> read_configured_ffmpeg() {
  std::lock_guard lock(configured_ffmpeg_path().lock);
  return configured_ffmpeg_path().value;
}

TEST(Settings, InitializeKeepsTheLastStringPath) {
  EXPECT_EQ(call_plugin("initialize", Json{{"plugin_path", 42}}).text, R"({"status":"initialized"})");
  EXPECT_EQ(read_plugin_dir(), std::nullopt);
  call_plugin("initialize", Json{{"plugin_path", "D:/plugins/audio"}});
  EXPECT_EQ(read_plugin_dir(), "D:/plugins/audio");
  // The spaces and backslashes must come back exactly, and neither a missing key nor a null clears
  // them.
  call_plugin("initialize", Json{{"plugin_path", " E:\\other\\ "}});
  call_plugin("initialize", Json::object());
  call_plugin("initialize", Json{{"plugin_path", nullptr}});
  EXPECT_EQ(read_plugin_dir(), " E:\\other\\ ");
}

TEST(Settings, ConfigureStoresEvenTheEmptyText) {
  EXPECT_EQ(call_plugin("configure", std::string("null")).text, R"({"status":"configured"})");
  EXPECT_EQ(read_configured_ffmpeg(), std::nullopt);
  call_plugin("configure", Json{{"ffmpeg_path", ""}});
  EXPECT_EQ(read_configured_ffmpeg(), "");
  // A number is ignored, so the empty text stored before it stays.
  call_plugin("configure", Json{{"ffmpeg_path", 7}});
  EXPECT_EQ(read_configured_ffmpeg(), "");
}

// Readers never see a value no writer wrote, and the cells come up once however many threads race.
TEST(Settings, ConcurrentCallsStayConsistent) {
  const std::vector<std::string> paths = {"C:\\one", "D:\\two\\three", "/four"};
  call_plugin("initialize", Json{{"plugin_path", paths[0]}});
  call_plugin("configure", Json{{"ffmpeg_path", paths[0]}});
  std::atomic<bool> inconsistent = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // With three paths, thread 1 starts at paths[1] and thread 2 at paths[2], so threads write
        // different values at once.
        const std::string& path = paths[(t + i) % paths.size()];
        call_plugin(t % 2 ? "initialize" : "configure", Json{{t % 2 ? "plugin_path" : "ffmpeg_path", path}});
        if (call_plugin("detect", Json{{"file_path", path + ".flac"}}).text != R"({"is_supported":true})")
          inconsistent = true;
        for (const auto& seen : {read_plugin_dir(), read_configured_ffmpeg()}) {
          if (seen && std::find(paths.begin(), paths.end(), *seen) == paths.end()) inconsistent = true;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(inconsistent);
}

}  // namespace
}  // namespace quillmoor
