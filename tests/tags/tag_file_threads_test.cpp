// Hosts call the plugin on many threads at once: TagLib's shared state must hold up when the
// first reads of every container, MP4 among them, start together (run it under ThreadSanitizer;
// on Linux each test is a process of its own, so these are the process's first reads).
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "tags/tag_file.h"
#include "test_support.h"

namespace quillmoor {
namespace {

TEST(TagFileConcurrency, FirstReadsOfEveryContainerAtOnce) {
  std::vector<std::string> tones;
  for (const Json& entry : testing::fixture_entries()) {
    const std::string name = entry["name"];
    if (name.rfind("tone.", 0) == 0)
      tones.push_back(testing::path_text(testing::fixture_path(name)));
  }
  ASSERT_FALSE(tones.empty());
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t i = 0; i < tones.size(); ++i) {
        const auto file = TagFile::open(tones[(i + t) % tones.size()]);
        const Tag* tag = file ? file->primary_tag() : nullptr;
        if (!tag || tag->first_text(ItemKey::track_title) != "A Tone") ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quillmoor
