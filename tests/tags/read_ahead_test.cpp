#include "tags/stream/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tags/stream/read_stream.h"
#include "tags/stream/window_buffers.h"

namespace quillmoor::tags {
namespace {

constexpr std::size_t KiB = 1024;

// File content in memory, its positioned reads counted. It can claim a size larger than its
// content (a file that shrank after it was opened) or fail every read, and say that its bytes up
// to some offset are in memory (in the page cache).
class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::string content, std::uint64_t claimed_size = 0)
      : content_(std::move(content)), size_(claimed_size ? claimed_size : content_.size()) {}

  std::uint64_t size() const override { return size_; }
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override {
    ++reads;
    if (offset < forbidden_end && forbidden_begin < offset + length) touched_forbidden = true;
    if (failing) return Outcome<std::size_t>::failure("Input/output error");
    if (offset >= content_.size()) return Outcome<std::size_t>::success(0);
    return Outcome<std::size_t>::success(content_.copy(buffer, length, offset));
  }
  void prefetch(std::uint64_t offset, std::uint64_t length) const override {
    const std::lock_guard lock(prefetched_mutex);
    prefetched.emplace_back(offset, length);
  }
  std::size_t read_in_memory_at(std::uint64_t offset, char* buffer,
                                std::size_t length) const override {
    if (offset >= in_memory_end || failing) return 0;
    return content_.copy(buffer, std::min<std::uint64_t>(length, in_memory_end - offset), offset);
  }

  mutable std::atomic<int> reads = 0;
  mutable std::mutex prefetched_mutex;  // several readers may share one file
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> prefetched;  // offset, length
  bool failing = false;
  std::uint64_t in_memory_end = 0;
  // Bytes no read may reach.
  std::uint64_t forbidden_begin = 0, forbidden_end = 0;
  mutable std::atomic<bool> touched_forbidden = false;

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
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, 80 * KiB,
                                 80 * KiB + 1, 100 * KiB, 384 * KiB, 3 * 1024 * KiB + 7}) {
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

// Skipped ranges, announced before any read, read as zeros and are never read from the file,
// whatever the reads ask: across them, in them, next to them, and in one that an announced range
// holds; the other bytes are the file's. A read into a buffer said to hold zeros leaves the
// skipped bytes alone (here a buffer of 'Z', to show it).
TEST(ReadAhead, SkippedRangesReadAsZerosAndAreNeverRead) {
  constexpr std::uint64_t kSize = 3 * 1024 * KiB + 5;
  const std::string content = random_bytes(kSize, 3);
  struct Skip {
    std::uint64_t offset, length;
  };
  // In the head; a large one mid-file, within an announced range, announced in two overlapping
  // parts; and one reaching into the tail window.
  const Skip skips[] = {{20 * KiB + 100, 30 * KiB},
                        {1024 * KiB + 7, 600 * KiB},
                        {1300 * KiB, 900 * KiB},
                        {kSize - 40 * KiB, 30 * KiB}};
  std::string expected = content, left_alone = content;
  for (const Skip& skip : skips) {
    expected.replace(skip.offset, skip.length, skip.length, '\0');
    left_alone.replace(skip.offset, skip.length, skip.length, 'Z');
  }
  MemoryFile file(content);
  // The large one (its two parts merged), which the announced range around it must not fetch.
  file.forbidden_begin = skips[1].offset;
  file.forbidden_end = skips[2].offset + skips[2].length;
  ReadAhead reads(file);
  reads.expect(1000 * KiB, 1300 * KiB);
  for (const Skip& skip : skips) reads.skip(skip.offset, skip.length);
  std::mt19937 random(2);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t offset = random() % (kSize + 2);
    const std::size_t length = i % 40 == 0 ? random() % (2048 * KiB) : random() % 9000;
    const std::string want = offset < kSize ? expected.substr(offset, length) : "";
    ASSERT_EQ(read(reads, offset, length), want) << length << " bytes at " << offset;
    if (i % 10 == 0 && offset < kSize) {
      std::string into(std::min<std::uint64_t>(length, kSize - offset), 'Z');
      ASSERT_TRUE(reads.read(offset, into.data(), into.size(), ReadAhead::Out::zeros).ok());
      ASSERT_EQ(into, left_alone.substr(offset, length)) << length << " bytes at " << offset;
    }
  }
  EXPECT_FALSE(file.touched_forbidden);
}

// A range skipped after a window has read it reads as zeros too, from the window it lies in,
// with the bytes around it the file's and no read more.
TEST(ReadAhead, SkippedAfterTheReadReadsAsZeros) {
  const std::string content = random_bytes(512 * KiB, 4);
  MemoryFile file(content);
  ReadAhead reads(file);
  ASSERT_EQ(read(reads, 0, 100), content.substr(0, 100));
  const int before = file.reads;
  reads.skip(10 * KiB, 22);
  reads.skip(40 * KiB + 3, 5);
  std::string expected = content.substr(0, 64 * KiB);
  expected.replace(10 * KiB, 22, 22, '\0');
  expected.replace(40 * KiB + 3, 5, 5, '\0');
  EXPECT_EQ(read(reads, 0, 64 * KiB), expected);
  EXPECT_EQ(read(reads, 10 * KiB + 20, 4), std::string(2, '\0') + content.substr(10 * KiB + 22, 2));
  EXPECT_EQ(file.reads, before);
}

// How many positioned reads a pattern of TagLib's reads costs on a 3 MiB file (or a small one).
TEST(ReadAhead, ReadsWhatTheReaderNeeds) {
  constexpr std::uint64_t kSize = 3 * 1024 * KiB;
  constexpr std::uint64_t kMiddle = 1024 * KiB;
  std::vector<std::pair<std::uint64_t, std::size_t>> walk;  // 8 KiB steps over 400 KiB
  for (std::uint64_t at = 0; at < 400 * KiB; at += 8 * KiB) walk.emplace_back(at, 8 * KiB);
  std::vector<std::pair<std::uint64_t, std::size_t>> spots;  // seven spots, the sixth again
  for (std::uint64_t i = 0; i < 7; ++i) spots.emplace_back(kMiddle + i * 200 * KiB, 8);
  spots.emplace_back(kMiddle + 5 * 200 * KiB, 8);
  spots.emplace_back(kMiddle, 8);
  struct Case {
    const char* name;
    std::uint64_t size;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;  // offset, length
    int expected;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> announced = {};
  };
  const Case cases[] = {
      {"tags in the head", kSize, {{0, 10}, {10, 4000}, {4010, 50 * KiB}, {60 * KiB, KiB}}, 1},
      {"start and end", kSize, {{0, 10}, {kSize - 128, 128}, {kSize - 32, 32}, {5, 5}}, 2},
      {"a further window, read again", kSize, {{0, 10}, {kMiddle, 8}, {kMiddle + 100, 8}}, 2},
      {"a tag larger than the head, and the frame after it",
       kSize,
       {{0, 10}, {10, 300 * KiB}, {300 * KiB + 10, 4 * KiB}},
       2},
      {"a block across the head's end", kSize, {{60 * KiB, 16 * KiB}, {80 * KiB, 8}}, 2},
      {"a walk on: the window doubles", kSize, walk, 4},
      {"a large block goes straight", kSize, {{kMiddle, 1024 * KiB}, {kMiddle, 1024 * KiB}}, 2},
      {"seven spots: the oldest went", kSize, spots, 8},
      {"a small file, read whole", 80 * KiB, {{0, 10}, {80 * KiB - 128, 128}, {40 * KiB, 8}}, 1},
      {"a window grown past the end",
       100 * KiB,
       {{0, 10}, {60 * KiB, 10 * KiB}, {90 * KiB, 20}},
       2},
      {"an announced range, in one read",
       kSize,
       {{kMiddle + 8, 8}, {kMiddle + 300 * KiB, 8}, {kMiddle + 499 * KiB, KiB}, {kMiddle, 8}},
       1,
       std::pair{kMiddle, 500 * KiB}},
      {"an announced range from the head",
       kSize,
       {{0, 10}, {40, 8}, {200 * KiB, 8}, {90 * KiB, 8}, {499 * KiB, KiB}},
       2,
       std::pair{std::uint64_t{32}, 500 * KiB}},
  };
  for (const Case& c : cases) {
    MemoryFile file(std::string(c.size, 'x'));
    ReadAhead reads(file);
    if (c.announced) reads.expect(c.announced->first, c.announced->second);
    for (const auto& [offset, length] : c.reads) read(reads, offset, length);
    EXPECT_EQ(file.reads, c.expected) << c.name;
  }
}

// The tail window is hinted to the file with the first read, before it waits for the disk: ending
// with the file and starting on a page. Not where the first read finds its bytes in memory, nor
// where a file read whole in one go has no tail apart; either way the bytes are the file's.
TEST(ReadAhead, PrefetchesTheTailWindowUnlessTheFirstReadIsInMemory) {
  const std::string content = random_bytes(3 * 1024 * KiB + 100, 11);
  MemoryFile large(content);
  large.in_memory_end = 100;  // less than the first read asks for
  ReadAhead large_reads(large);
  large_reads.prefetch_tail();
  EXPECT_TRUE(large.prefetched.empty());
  EXPECT_EQ(read(large_reads, 10, 1000), content.substr(10, 1000));
  ASSERT_EQ(large.prefetched.size(), 1u);
  const auto [offset, length] = large.prefetched.front();
  EXPECT_EQ(offset % kWindowPage, 0u);
  EXPECT_EQ(offset + length, large.size());
  EXPECT_GE(length, 16 * KiB);
  EXPECT_LT(length, 16 * KiB + kWindowPage);
  EXPECT_EQ(large.reads, 1);

  MemoryFile cached(content);
  cached.in_memory_end = cached.size();
  ReadAhead cached_reads(cached);
  cached_reads.prefetch_tail();
  EXPECT_EQ(read(cached_reads, 10, 1000), content.substr(10, 1000));
  EXPECT_EQ(read(cached_reads, content.size() - 500, 500), content.substr(content.size() - 500));
  EXPECT_TRUE(cached.prefetched.empty());
  EXPECT_EQ(cached.reads, 1);  // the tail, once the first read had its bytes from memory

  MemoryFile small(std::string(80 * KiB, 'x'));
  ReadAhead small_reads(small);
  small_reads.prefetch_tail();
  read(small_reads, 0, 10);
  EXPECT_TRUE(small.prefetched.empty());
}

// A tag larger than the first read, as TagLib reads an ID3v2 tag: its header, then the rest in
// one block; the bytes are the file's.
TEST(ReadAhead, ATagLargerThanTheFirstReadIsReadRight) {
  const std::string content = random_bytes(2 * 1024 * KiB, 7);
  MemoryFile file(content);
  ReadAhead reads(file);
  EXPECT_EQ(read(reads, 0, 10), content.substr(0, 10));
  EXPECT_EQ(read(reads, 10, 700 * KiB), content.substr(10, 700 * KiB));
  EXPECT_EQ(read(reads, 700 * KiB + 10, 1000), content.substr(700 * KiB + 10, 1000));
  EXPECT_EQ(read(reads, 2 * 1024 * KiB - 128, 128), content.substr(2 * 1024 * KiB - 128));
  EXPECT_EQ(file.reads, 3);
}

// The windows' buffers go back to the store and come out again for the next file,
// holding the last file's bytes: what the next file reads is its own. A buffer grown large by
// one file is not kept.
TEST(ReadAhead, ABufferReusedAfterALargeFileGivesTheRightBytes) {
  const std::string large = random_bytes(3 * 1024 * KiB, 11);
  {
    MemoryFile file(large);
    ReadAhead reads(file);
    reads.expect(0, large.size());
    EXPECT_EQ(read(reads, 5, large.size()), large.substr(5));
  }
  for (unsigned seed = 0; seed < 3; ++seed) {
    const std::string next = random_bytes(500 * KiB, seed);
    MemoryFile file(next);
    ReadAhead reads(file);
    EXPECT_EQ(read(reads, 0, 10), next.substr(0, 10));
    EXPECT_EQ(read(reads, 10, 300 * KiB), next.substr(10, 300 * KiB));
    EXPECT_EQ(read(reads, 500 * KiB - 100, 100), next.substr(500 * KiB - 100));
  }

  WindowBuffer fitting = take_window_buffer(900 * KiB);
  const char* kept = fitting.bytes.get();
  give_back_window_buffer(std::move(fitting));
  EXPECT_EQ(take_window_buffer(800 * KiB).bytes.get(), kept) << "the one that fits is reused";
  give_back_window_buffer(take_window_buffer(3 * 1024 * KiB));
  EXPECT_EQ(take_window_buffer(1024 * KiB + 1).capacity, 1024 * KiB + 64 * KiB)
      << "a new one, not the large one given back";
}

// Readers on several threads at once, each with its own read-ahead over one file, sharing the
// store of buffers.
TEST(ReadAhead, SeveralThreadsReadAtOnce) {
  const std::string content = random_bytes(1024 * KiB + 3, 5);
  const MemoryFile file(content);
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      for (int round = 0; round < 40; ++round) {
        ReadAhead reads(file);
        for (int i = 0; i < 50; ++i) {
          const std::uint64_t offset = random() % content.size();
          const std::size_t length = i % 10 == 0 ? random() % (300 * KiB) : random() % 3000;
          if (read(reads, offset, length) != content.substr(offset, length)) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

// A file that ends before the size it had when it was opened is no shorter file: the read that
// meets its end fails, as one the system fails does. TagLib then sees the end of the file, and the
// stream keeps the error for its reader.
TEST(ReadAhead, AFileThatShrankOrFailsFailsTheReads) {
  MemoryFile shrunk(std::string(1000, 'x'), 500 * KiB);
  ReadAhead reads(shrunk);
  std::string out(200, '\0');
  for (const std::uint64_t offset : {std::uint64_t{900}, 300 * KiB, 450 * KiB}) {
    const auto got = reads.read(offset, out.data(), 200);
    ASSERT_FALSE(got.ok()) << offset;
    EXPECT_EQ(got.error().rfind("the file ends before byte ", 0), 0u) << got.error();
    EXPECT_NE(got.error().find(", though it had 512000 bytes when it was opened"),
              std::string::npos)
        << got.error();
  }
  EXPECT_EQ(read(reads, 100, 200), std::string(200, 'x'));

  auto failing = std::make_unique<MemoryFile>(std::string(1000, 'x'));
  failing->failing = true;
  ReadAhead failed(*failing);
  char byte;
  const auto got = failed.read(0, &byte, 1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Input/output error");

  ReadStream stream("f.mp3", std::move(failing));
  EXPECT_TRUE(stream.readBlock(10).isEmpty()) << "TagLib sees the end of the file";
  EXPECT_EQ(stream.read_error(), "Input/output error");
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
