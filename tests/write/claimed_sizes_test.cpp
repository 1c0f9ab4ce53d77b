// Books whose old tag claims more bytes than what holds it: an ID3v2 tag more than its "ID3 "
// chunk (WAV, AIFF) or the file (MP3, and in front of FLAC), an MP4 udta more than its moov, an
// APE tag more than the file before its footer. TagLib keeps a tag's claimed size as its space
// when it saves, so these once grew by the claim; now the tag is read as far as its holder holds
// it and laid out anew with the usual 1024 bytes of padding, the audio stays as it was, and the
// file grows by little more than that padding. A FLAC block that claims more than the file makes
// the file unreadable to TagLib: the write fails and leaves it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "fixtures.h"
#include "packed_bytes.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::be32;
using testing::path_text;
using testing::read_be32;
using testing::read_file_bytes;

// A synchsafe size of 2^28 - 1: more than any of these files holds.
const std::string kClaim = "\x7f\x7f\x7f\x7f";

// The ID3v2 header in the file's ID3 chunk (mutagen names it "id3 ").
std::size_t id3_chunk_tag(const std::string& riff) {
  const std::size_t chunk = std::min(riff.find("ID3 ", 12), riff.find("id3 ", 12));
  EXPECT_NE(chunk, std::string::npos);
  return chunk + 8;
}

struct Claim {
  const char* name;
  const char* fixture;
  std::function<void(std::string&)> make;
  const char* kept_artist;  // what the old tag's artist reads as after the save, if any
};

const Claim kClaims[] = {
    {"an ID3v2 tag past its WAV chunk", "tagged.wav",
     [](std::string& b) { b.replace(id3_chunk_tag(b) + 6, 4, kClaim); }, "Old Artist"},
    {"an ID3v2 tag past its AIFF chunk", "tagged.aiff",
     [](std::string& b) { b.replace(id3_chunk_tag(b) + 6, 4, kClaim); }, "Old Artist"},
    {"an ID3v2 tag past the end of an MP3", "tagged.mp3",
     [](std::string& b) { b.replace(6, 4, kClaim); }, "Old Artist"},
    {"an ID3v2 tag in front of a FLAC, past its end", "tagged.flac",
     [](std::string& b) {
       const std::string frame = std::string("TPE1\0\0\0\x0b\0\0\x03", 11) + "ID3 artist";
       b.insert(0, std::string("ID3\x04\0\0", 6) + kClaim + frame);
     },
     nullptr},
    {"a udta past its moov", "faststart.m4b",
     [](std::string& b) {
       const std::size_t udta = b.find("udta") - 4;
       b.replace(udta, 4, be32(read_be32(b, udta) + 5000));
     },
     "Old Artist"},
    {"an APE tag past the start of the file", "tagged.ape",
     [](std::string& b) {
       const std::size_t footer = b.rfind("APETAGEX");
       const std::uint32_t claim = static_cast<std::uint32_t>(b.size()) + 1000;
       for (int i = 0; i < 4; ++i) b[footer + 12 + i] = static_cast<char>(claim >> (8 * i));
     },
     nullptr},
};

TEST(ClaimedSizes, ATagIsReadAsFarAsItsHolderHoldsItAndLaidOutAnew) {
  for (const Claim& c : kClaims) {
    SCOPED_TRACE(c.name);
    const testing::TempDir dir;
    const fs::path book = dir.path() / fs::path(c.fixture).filename();
    std::string bytes = testing::write_fixture_bytes(c.fixture);
    c.make(bytes);
    testing::write_file_bytes(book, bytes);

    const auto outcome =
        testing::write_metadata({{"file_path", path_text(book)}, {"title", "New Title"}});
    ASSERT_EQ(outcome.result, Json({{"status", "success"}}));
    const std::string saved = read_file_bytes(book);
    EXPECT_LE(saved.size(), bytes.size() + 2048) << "the claim was kept";
    if (const auto tags = testing::mutagen_tags(book)) {
      EXPECT_EQ((*tags)["title"], Json::array({"New Title"})) << tags->dump();
      if (c.kept_artist) {
        EXPECT_EQ((*tags)["artist"], Json::array({c.kept_artist}));
      }
    }
    // What the claim hid is audio as the fixture has it.
    if (const auto md5 = testing::audio_md5(testing::write_fixture(c.fixture))) {
      EXPECT_EQ(testing::audio_md5(book), md5);
    }
  }
}

// A chunk shorter than a tag header holds no tag (the fuzzers' seeds hold ID3 chunks of every
// length up to 20 bytes before the audio chunk): its missing bytes are not read from the chunks
// after it, the save writes a fresh tag, and those chunks stay.
TEST(ClaimedSizes, AnId3ChunkShorterThanAHeaderHoldsNoTag) {
  for (const char* seed : {"id3-chunk-0.wav", "id3-chunk-4.wav", "id3-chunk-9.aiff",
                           "id3-chunk-10.aiff", "id3-chunk-20.wav"}) {
    SCOPED_TRACE(seed);
    const testing::TempDir dir;
    const fs::path book = dir.path() / seed;
    fs::copy_file(testing::fixture_root() / "seeds" / seed, book);
    const std::string bytes = read_file_bytes(book);
    const auto outcome =
        testing::write_metadata({{"file_path", path_text(book)}, {"title", "New Title"}});
    ASSERT_EQ(outcome.result, Json({{"status", "success"}}));
    const std::string saved = read_file_bytes(book);
    EXPECT_LE(saved.size(), bytes.size() + 2048);
    const std::string audio_chunk = fs::path(seed).extension() == ".wav" ? "data" : "SSND";
    EXPECT_EQ(saved.substr(saved.find(audio_chunk)).substr(0, 64),
              bytes.substr(bytes.find(audio_chunk)).substr(0, 64));
    if (const auto tags = testing::mutagen_tags(book)) {
      EXPECT_EQ((*tags)["title"], Json::array({"New Title"})) << tags->dump();
    }
  }
}

TEST(ClaimedSizes, AFlacBlockPastTheEndLeavesTheFileAsItWas) {
  const testing::TempDir dir;
  const fs::path book = dir.path() / "book.flac";
  std::string bytes = testing::write_fixture_bytes("tagged.flac");
  // The last metadata block, whatever its type, claims 16 MiB.
  const std::size_t last = testing::last_flac_block(bytes);
  ASSERT_NE(last, std::string::npos);
  bytes.replace(last + 1, 3, "\xff\xff\xff");
  testing::write_file_bytes(book, bytes);
  const auto outcome =
      testing::write_metadata({{"file_path", path_text(book)}, {"title", "New Title"}});
  ASSERT_TRUE(outcome.result.contains("error"));
  EXPECT_NE(outcome.result["error"].get<std::string>().find("not valid FLAC data"),
            std::string::npos);
  EXPECT_EQ(read_file_bytes(book), bytes);
}

}  // namespace
}  // namespace quillmoor
