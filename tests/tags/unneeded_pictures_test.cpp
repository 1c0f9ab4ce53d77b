// Opening with the pictures' bytes not needed, over files whose tags hold a 200 KB cover as
// taggers write them: the same fields, duration and picture list as a full read, and the same
// first bytes of each image; the images' bytes never read from the file where they are stored
// as they are (the Ogg formats keep them in base64), and few reads; damaged sizes and fields
// around the pictures change nothing else either.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "id3v2_bytes.h"
#include "memory_file.h"
#include "tag_reading.h"
#include "tags/tag_file.h"

namespace quillmoor {
namespace {

using testing::write_fixture_bytes;

constexpr std::uint64_t KiB = 1024;

// What a reader takes from the file, and the ranges of its positioned reads.
struct Reading {
  testing::TagReading tags;
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

Reading read_tags(const std::string& name, std::string bytes, PictureBytes pictures) {
  auto file = std::make_unique<testing::MemoryFile>(std::move(bytes));
  const testing::MemoryFile& recorded = *file;
  const auto opened = TagFile::open(name, std::move(file), pictures);
  return {testing::read_tag_file(opened.get()), recorded.reads()};
}

struct Covered {
  const char* name;
  int most_reads;       // 0: not bounded here
  bool base64 = false;  // the cover is not in the file as it is
};

// clang-format off
const Covered kCovered[] = {
    {"v23.mp3", 3},        {"v24.mp3", 3},        {"both.mp3", 0},       {"stream.aac", 0},
    {"book.flac", 3},      {"book.wav", 3},       {"book.aiff", 3},      {"book.wv", 3},
    {"long-names.wv", 3},  {"book.ape", 0},       {"book.ogg", 3, true}, {"book.opus", 3, true},
    {"book.spx", 3, true}, {"two.opus", 3, true}, {"book.m4a", 3},       {"book.m4b", 3},
    // Pictures described at a length past the first look at their fields.
    {"long-description.mp3", 3}, {"described.ogg", 3, true},
};
// clang-format on

TEST(UnneededPictures, ReadTheSameWithoutTheImagesBytes) {
  const std::string cover = write_fixture_bytes("cover-200k.jpg");
  for (const Covered& covered : kCovered) {
    SCOPED_TRACE(covered.name);
    const std::string bytes = write_fixture_bytes(std::string("covered/") + covered.name);
    const Reading full = read_tags(covered.name, bytes, PictureBytes::needed);
    const Reading lean = read_tags(covered.name, bytes, PictureBytes::not_needed);
    ASSERT_TRUE(full.tags.opened);
    EXPECT_TRUE(full.tags.has_pictures);
    EXPECT_EQ(full.tags.fields.front(), "Old Title");
    EXPECT_TRUE(lean.tags == full.tags);
    if (covered.most_reads) {
      EXPECT_LE(lean.reads.size(), std::size_t(covered.most_reads));
    }
    if (covered.base64) continue;
    // Every copy of the cover in the file, less its first and last 16 KiB and a page: what the
    // first read of a tag at the start, or the tail window its footer is read with, holds.
    std::size_t copies = 0;
    for (std::size_t at = bytes.find(cover); at != std::string::npos;
         at = bytes.find(cover, at + 1), ++copies) {
      const std::uint64_t begin = at + 16 * KiB, end = at + cover.size() - 20 * KiB;
      for (const auto& [offset, length] : lean.reads) {
        EXPECT_FALSE(offset < end && begin < offset + length)
            << length << " bytes read at " << offset << ", the cover at " << at;
      }
    }
    EXPECT_GE(copies, 1u);
  }
}

// A small tag, which the first read holds whole, picture and all: read the same as with the
// picture's bytes needed, and in that one read.
TEST(UnneededPictures, ATagTheFirstReadHoldsIsReadInOneGo) {
  const std::string image = write_fixture_bytes("cover-50k.jpg").substr(0, 6000);
  const std::string tag = testing::id3v2_tag(
      3, testing::id3v2_frame(3, "APIC", std::string("\0image/jpeg\0\3\0", 14) + image) +
             testing::id3v2_frame(3, "TIT2", std::string("\0Old Title", 10)));
  // Audio enough that the file is not read whole at once.
  const std::string audio = write_fixture_bytes("bare.mp3");
  const std::string bytes = tag + audio + audio + audio;
  const Reading full = read_tags("small.mp3", bytes, PictureBytes::needed);
  const Reading lean = read_tags("small.mp3", bytes, PictureBytes::not_needed);
  ASSERT_TRUE(full.tags.has_pictures);
  EXPECT_EQ(full.tags.fields.front(), "Old Title");
  EXPECT_TRUE(lean.tags == full.tags);
  ASSERT_FALSE(lean.reads.empty());
  EXPECT_EQ(lean.reads.front().first, 0u);
  EXPECT_GE(lean.reads.front().second, tag.size());
  for (std::size_t i = 1; i < lean.reads.size(); ++i)
    EXPECT_GE(lean.reads[i].first, tag.size()) << "read " << i;
}

// Adds `change` to the four-byte size at `at`.
void add_to_field(std::string& bytes, std::size_t at, std::int64_t change, bool big_endian,
                  bool synchsafe = false) {
  std::uint64_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + (big_endian ? i : 3 - i)]);
    value = synchsafe ? value << 7 | (byte & 0x7f) : value << 8 | byte;
  }
  value += static_cast<std::uint64_t>(change);
  for (int i = 3; i >= 0; --i) {
    bytes[at + (big_endian ? i : 3 - i)] =
        static_cast<char>(synchsafe ? value & 0x7f : value & 0xff);
    value >>= synchsafe ? 7 : 8;
  }
}

void set_field(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

TEST(UnneededPictures, DamagedSizesChangeNothingElse) {
  const std::string cover = write_fixture_bytes("cover-200k.jpg");
  const auto apic = [](const std::string& bytes) { return bytes.find("APIC") + 4; };
  const auto cover_at = [&](const std::string& bytes) { return bytes.find(cover); };
  // The APE item's value length, before its flags, key ("Cover Art (Front)") and file name.
  const auto ape_item = [&](const std::string& bytes) { return cover_at(bytes) - 10 - 18 - 8; };
  // The size of the covr item's data box, before "data".
  const auto covr_data = [](const std::string& bytes) { return bytes.find("covr") + 4; };
  // The base64 of the `nth` METADATA_BLOCK_PICTURE field of an Ogg comment.
  const auto base64 = [](const std::string& bytes, int nth = 1) {
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) at = bytes.find("METADATA_BLOCK_PICTURE=", at) + 23;
    return at;
  };
  struct Damage {
    const char* fixture;
    const char* what;
    std::function<void(std::string&)> apply;
  };
  const Damage damages[] = {
      {"v23.mp3", "APIC size a byte longer",
       [&](std::string& b) { add_to_field(b, apic(b), 1, true); }},
      {"v23.mp3", "APIC size 100 KiB short",
       [&](std::string& b) { add_to_field(b, apic(b), -100 * 1024, true); }},
      {"v23.mp3", "APIC size past the tag",
       [&](std::string& b) { set_field(b, apic(b), 0x7fffffff); }},
      {"v24.mp3", "APIC size 4 KiB longer",
       [&](std::string& b) { add_to_field(b, apic(b), 4096, true, true); }},
      {"v24.mp3", "APIC size not synchsafe",
       [&](std::string& b) { add_to_field(b, apic(b), 0x80, true); }},
      {"v24.mp3", "tag size cut within the picture",
       [&](std::string& b) { add_to_field(b, 6, -150 * 1024, true, true); }},
      {"book.flac", "picture data length a byte longer",
       [&](std::string& b) { add_to_field(b, cover_at(b) - 4, 1, true); }},
      {"book.flac", "picture data length huge",
       [&](std::string& b) { set_field(b, cover_at(b) - 4, 0xfffffff0); }},
      {"book.flac", "picture data length 100 bytes",
       [&](std::string& b) { set_field(b, cover_at(b) - 4, 100); }},
      {"book.wv", "cover item value a byte longer",
       [&](std::string& b) { add_to_field(b, ape_item(b), 1, false); }},
      {"book.wv", "cover item value 100 KiB short",
       [&](std::string& b) { add_to_field(b, ape_item(b), -100 * 1024, false); }},
      {"book.wv", "cover item value huge",
       [&](std::string& b) { add_to_field(b, ape_item(b), 0x7fffff00, false); }},
      {"book.wav", "APIC size 100 KiB short",
       [&](std::string& b) { add_to_field(b, apic(b), -100 * 1024, true); }},
      {"book.m4a", "cover's data box a byte longer",
       [&](std::string& b) { add_to_field(b, covr_data(b), 1, true); }},
      {"book.m4a", "cover's data box 100 KiB short",
       [&](std::string& b) { add_to_field(b, covr_data(b), -100 * 1024, true); }},
      {"book.m4b", "cover's data box past the item",
       [&](std::string& b) { set_field(b, covr_data(b), 0x7fffff00); }},
      {"book.m4b", "cover's data box size negative",
       [&](std::string& b) { set_field(b, covr_data(b), 0x80000010); }},
      {"book.m4b", "cover of an unknown type",
       [&](std::string& b) { set_field(b, covr_data(b) + 8, 99); }},
      {"book.opus", "a byte outside base64's alphabet",
       [&](std::string& b) { b[base64(b) + 30000] = '*'; }},
      {"book.opus", "the MIME type's length past the picture",
       [&](std::string& b) { b[base64(b) + 5] = '/'; }},
      {"book.opus", "the field renamed to a text field's",
       [&](std::string& b) { b[base64(b) - 2] = 'X'; }},
      {"book.ogg", "the field's name in lower case",
       [&](std::string& b) {
         for (std::size_t at = base64(b) - 23; b[at] != '='; ++at)
           b[at] = static_cast<char>(std::tolower(b[at]));
       }},
      {"two.opus", "the back cover's base64 damaged",
       [&](std::string& b) { b[base64(b, 2) + 100] = '*'; }},
      {"book.spx", "the file cut within the picture",
       [&](std::string& b) { b.resize(base64(b) + 100000); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(std::string(damage.fixture) + ": " + damage.what);
    std::string bytes = write_fixture_bytes(std::string("covered/") + damage.fixture);
    damage.apply(bytes);
    const Reading full = read_tags(damage.fixture, bytes, PictureBytes::needed);
    const Reading lean = read_tags(damage.fixture, bytes, PictureBytes::not_needed);
    EXPECT_TRUE(lean.tags == full.tags);
  }
}

}  // namespace
}  // namespace quillmoor
