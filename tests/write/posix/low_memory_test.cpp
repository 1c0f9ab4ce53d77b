// A save that runs out of memory while it reads the book (here a tag holding a 64 MB picture, in
// a process whose address space is bounded) fails saying so and leaves the book as it was; no
// second attempt without tags takes it for damage. Not under the sanitizers, whose shadow memory
// no address-space bound leaves room for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fixtures.h"
#include "forked_save.h"
#include "id3v2_bytes.h"
#include "test_config.h"
#include "test_support.h"

namespace quillmoor {
namespace {

constexpr std::size_t kPicture = 64 << 20;

// An ID3v2.4 tag with a title and one picture of kPicture bytes.
std::string tag_with_large_picture() {
  const std::string title = std::string("\x03", 1) + "Old Title";
  std::string picture = std::string("\x00", 1) + "image/jpeg" + std::string("\x00\x03\x00", 3);
  picture.append(kPicture, '\xff');
  return testing::id3v2_tag(
      4, testing::id3v2_frame(4, "TIT2", title) + testing::id3v2_frame(4, "APIC", picture));
}

// The process's address space now, in bytes.
std::size_t address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(LowMemory, ASaveThatRunsOutOfMemorySaysSo) {
  if (testing::kSanitized) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for an address-space bound";
  }
  testing::TempDir dir;
  const auto book = dir.path() / "book.mp3";
  const std::string bytes = tag_with_large_picture() + testing::write_fixture_bytes("bare.mp3");
  testing::write_file_bytes(book, bytes);

  const std::string answer = testing::save_in_forked_child(
      Json{{"file_path", testing::path_text(book)}, {"title", "New Title"}}, [] {
        // Room for everything but a copy of the picture.
        const rlimit bound{address_space() + kPicture / 2, RLIM_INFINITY};
        return ::setrlimit(RLIMIT_AS, &bound) == 0;
      });
  EXPECT_EQ(answer, "Failed to read file: not enough memory to read the file");
  EXPECT_TRUE(testing::read_file_bytes(book) == bytes);
  EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{"book.mp3"});
}

}  // namespace
}  // namespace quillmoor
