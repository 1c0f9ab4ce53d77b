#include "tags/stream/read_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {
namespace {

constexpr std::size_t KiB = 1024;

// File content in memory, its positioned reads counted. It can claim a size larger than its
// content (a file that shrank after it was opened) or fail every read.
class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::string content, std::uint64_t claimed_size = 0)
      : content_(std::move(content)), size_(claimed_size ? claimed_size : content_.size()) {}

  std::uint64_t size() const override { return size_; }
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override {
    ++reads;
    if (failing) return Outcome<std::size_t>::failure("Input/output error");
    if (offset >= content_.size()) return Outcome<std::size_t>::success(0);
    return Outcome<std::size_t>::success(content_.copy(buffer, length, offset));
  }

  mutable int reads = 0;
  bool failing = false;

 private:
  std::string content_;
  std::uint64_t size_;
};

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string read(ReadAhead& reads, std::uint64_t offset, std::size_t length) {
  std::string out(length, '\0');
  auto got = reads.read(offset, out.data(), length);
  if (!got.ok()) throw std::runtime_error(got.error());
  out.resize(got.value());
  return out;
}

// Whatever the file's size and the reads asked, the bytes are the file's: around the edges of
// the head, tail and further windows, across them, and past the end.
TEST(ReadAhead, GivesTheFilesBytesForAnyRange) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, 384 * KiB,
                                 384 * KiB + 1, 3 * 1024 * KiB + 7}) {
    const std::string content = random_bytes(size, static_cast<unsigned>(size));
    MemoryFile file(content);
    ReadAhead reads(file);
    std::mt19937 random(1);
    for (int i = 0; i < 2000; ++i) {
      const std::uint64_t offset = random() % (size + 2);
      const std::size_t length = i % 50 == 0 ? random() % (400 * KiB) : random() % 5000;
      const std::string expected = offset < size ? content.substr(offset, length) : "";
      ASSERT_EQ(read(reads, offset, length), expected)
          << "size " << size << ", " << length << " bytes at " << offset;
    }
  }
}

// How many positioned reads a pattern of TagLib's reads costs on a 3 MiB file (or a small one).
TEST(ReadAhead, ReadsEachWindowOnce) {
  constexpr std::uint64_t kSize = 3 * 1024 * KiB;
  constexpr std::uint64_t kMiddle = 1024 * KiB;
  struct Case {
    const char* name;
    std::uint64_t size;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;  // offset, length
    int expected;
  };
  const Case cases[] = {
      {"tags at the start", kSize, {{0, 10}, {10, 4000}, {4010, 200 * KiB}, {255 * KiB, KiB}}, 1},
      {"start and end", kSize, {{0, 10}, {kSize - 128, 128}, {kSize - 32, 32}, {5, 5}}, 2},
      {"a further window, read again", kSize, {{0, 10}, {kMiddle, 8}, {kMiddle + 100, 8}}, 2},
      {"a block across the head's end", kSize, {{250 * KiB, 16 * KiB}, {260 * KiB, 8}}, 2},
      {"a large block goes straight", kSize, {{kMiddle, 300 * KiB}, {kMiddle, 300 * KiB}}, 2},
      {"five spots: the oldest went",
       kSize,
       {{kMiddle, 8},
        {kMiddle + 200 * KiB, 8},
        {kMiddle + 400 * KiB, 8},
        {kMiddle + 600 * KiB, 8},
        {kMiddle + 800 * KiB, 8},
        {kMiddle + 700 * KiB, 8},
        {kMiddle, 8}},
       6},
      {"a small file, read whole", 384 * KiB, {{0, 10}, {384 * KiB - 128, 128}, {200 * KiB, 8}}, 1},
  };
  for (const Case& c : cases) {
    MemoryFile file(std::string(c.size, 'x'));
    ReadAhead reads(file);
    for (const auto& [offset, length] : c.reads) read(reads, offset, length);
    EXPECT_EQ(file.reads, c.expected) << c.name;
  }
}

TEST(ReadAhead, AFileThatShrankOrFailsEndsTheReads) {
  MemoryFile shrunk(std::string(1000, 'x'), 500 * KiB);
  ReadAhead reads(shrunk);
  EXPECT_EQ(read(reads, 900, 200), std::string(100, 'x'));
  EXPECT_EQ(read(reads, 300 * KiB, 10), "");
  EXPECT_EQ(read(reads, 450 * KiB, 10), "");

  auto failing = std::make_unique<MemoryFile>(std::string(1000, 'x'));
  failing->failing = true;
  ReadAhead failed(*failing);
  char byte;
  const auto got = failed.read(0, &byte, 1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Input/output error");

  ReadStream stream("f.mp3", std::move(failing));
  EXPECT_TRUE(stream.readBlock(10).isEmpty()) << "TagLib sees the end of the file";
}

TEST(ReadStream, ServesReadsAndIgnoresChanges) {
  auto file = std::make_unique<MemoryFile>("0123456789");
  const MemoryFile& reads = *file;
  ReadStream stream("f.flac", std::move(file));
  EXPECT_TRUE(stream.readOnly());
  EXPECT_EQ(stream.length(), 10);
  stream.writeBlock("ab");
  stream.insert("cd", 0, 2);
  stream.removeBlock(0, 5);
  stream.truncate(3);
  stream.seek(-4, TagLib::IOStream::End);
  EXPECT_EQ(stream.readBlock(10), TagLib::ByteVector("6789"));
  stream.seek(2);
  EXPECT_EQ(stream.readBlock(3), TagLib::ByteVector("234"));
  EXPECT_EQ(stream.tell(), 5);
  EXPECT_EQ(stream.length(), 10);
  EXPECT_EQ(reads.reads, 1);
}

}  // namespace
}  // namespace quillmoor::tags
