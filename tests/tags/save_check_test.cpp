#include "tags/save/save_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "id3v2_bytes.h"
#include "packed_bytes.h"
#include "tags/stream/edit_stream.h"
#include "tags/tag_editor.h"
#include "test_support.h"

namespace quillmoor::tags {
namespace {

using quillmoor::testing::be32;
using quillmoor::testing::le32;
using quillmoor::testing::path_text;
using quillmoor::testing::read_be32;
using quillmoor::testing::read_le32;
using quillmoor::testing::synchsafe;
using quillmoor::testing::TempDir;
using quillmoor::testing::write_fixture_bytes;

using Edit = std::function<void(PieceTable&, const std::string&)>;

// The check of `edit`, made through a piece table over a file of `bytes`.
Status check_edit_of(const std::string& bytes, Container container, const Edit& edit) {
  TempDir dir;
  const auto path = dir.path() / "f.bin";
  quillmoor::testing::write_file_bytes(path, bytes);
  auto table = PieceTable::open(path_text(path));
  if (!table.ok()) return Status::failure(table.error());
  edit(*table.value(), bytes);
  return check_only_tags_changed(container, *table.value());
}

// The same over a copy of the fixture.
Status check_edit(const std::string& fixture, Container container, const Edit& edit) {
  return check_edit_of(write_fixture_bytes(fixture), container, edit);
}

// The udta box of a faststart MP4 (moov before the audio) grown by a free box of `growth` bytes,
// each chunk offset moved with the audio where `follow`.
void add_free_box_to_udta(PieceTable& t, const std::string& b, std::uint32_t growth, bool follow) {
  const std::size_t moov = b.find("moov") - 4, udta = b.find("udta") - 4;
  const std::size_t stco = b.find("stco") - 4;
  ASSERT_LT(stco, udta);  // the edit below leaves the table where it is
  if (follow) {
    for (std::uint64_t e = 0; e < read_be32(b, stco + 12); ++e) {
      const std::size_t at = stco + 16 + 4 * e;
      t.replace(at, 4, be32(read_be32(b, at) + growth));
    }
  }
  t.replace(udta + 8, 0, be32(growth) + "free" + std::string(growth - 8, '\0'));
  t.replace(udta, 4, be32(read_be32(b, udta) + growth));
  t.replace(moov, 4, be32(read_be32(b, moov) + growth));
}

// Our editor's saves of every container it saves pass the check (save() runs it), short edits
// and ones that outgrow every padding alike; so does no edit at all.
TEST(SaveCheck, AcceptsOurSavesAndNoEdit) {
  struct Case {
    const char* fixture;
    Container container;
    TagType type;
  };
  for (const Case& c : {Case{"tagged.mp3", Container::mpeg, TagType::id3v2},
                        Case{"stream.aac", Container::aac, TagType::id3v2},
                        Case{"tagged.wav", Container::wav, TagType::id3v2},
                        Case{"tagged.aiff", Container::aiff, TagType::id3v2},
                        Case{"faststart.m4b", Container::mp4, TagType::mp4_ilst},
                        Case{"tail.m4b", Container::mp4, TagType::mp4_ilst},
                        Case{"bare.mp4", Container::mp4, TagType::mp4_ilst},
                        Case{"tagged.flac", Container::flac, TagType::vorbis_comments},
                        Case{"tagged.ogg", Container::ogg_vorbis, TagType::vorbis_comments},
                        Case{"ffmpeg.ogg", Container::ogg_vorbis, TagType::vorbis_comments},
                        Case{"long-comment.ogg", Container::ogg_vorbis, TagType::vorbis_comments},
                        Case{"tagged.opus", Container::opus, TagType::vorbis_comments},
                        Case{"tagged.ape", Container::ape, TagType::ape}}) {
    for (const std::size_t length : {1, 20000}) {
      TempDir dir;
      const auto path = dir.path() / c.fixture;
      quillmoor::testing::write_file_bytes(path, write_fixture_bytes(c.fixture));
      auto file = EditableFile::open(path_text(path));
      ASSERT_TRUE(file.ok() && file.value()->read(EditableFile::ReadMode::relaxed).ok());
      if (!file.value()->find_tag(c.type)) file.value()->insert_tag(c.type);
      WritableTag* tag = file.value()->find_tag(c.type);
      ASSERT_TRUE(tag) << c.fixture;
      tag->remove_items(ItemKey::track_title);
      tag->insert_text(ItemKey::track_title, std::string(length, 't'));
      const Status saved = file.value()->save();
      EXPECT_TRUE(saved.ok()) << c.fixture << " " << length << ": " << saved.error();
    }
    EXPECT_TRUE(check_edit(c.fixture, c.container, [](auto&, auto&) {}).ok()) << c.fixture;
  }
}

// Edits outside the tags, each refused with the byte where they start.
TEST(SaveCheck, RefusesChangesOutsideTheTags) {
  struct Case {
    const char* name;
    const char* fixture;
    Container container;
    std::function<void(PieceTable&, const std::string&)> edit;
    const char* error;
  };
  const auto middle = [](const std::string& bytes) { return bytes.size() / 2; };
  const std::vector<Case> cases = {
      {"an audio byte", "tagged.mp3", Container::mpeg,
       [&](PieceTable& t, const std::string& b) { t.replace(middle(b), 1, "\x5a"); },
       "change the original's bytes"},
      {"zeros after the audio", "tail.m4b", Container::mp4,
       [](PieceTable& t, const std::string& b) { t.replace(b.size(), 0, std::string(64, '\0')); },
       "add bytes"},
      {"the last bytes cut", "tagged.flac", Container::flac,
       [](PieceTable& t, const std::string& b) { t.resize(b.size() - 100); }, "drop"},
      {"bytes inserted in the audio", "tagged.ogg", Container::ogg_vorbis,
       [&](PieceTable& t, const std::string& b) { t.replace(middle(b), 0, "xyz"); },
       "change the original's bytes"},
      {"a byte of the format chunk", "tagged.wav", Container::wav,
       [](PieceTable& t, const std::string&) { t.replace(20, 1, "\x7f"); },
       "change the original's bytes"},
  };
  for (const Case& c : cases) {
    const Status status = check_edit(c.fixture, c.container, c.edit);
    ASSERT_FALSE(status.ok()) << c.name << " passed";
    EXPECT_NE(status.error().find(c.error), std::string::npos) << c.name << ": " << status.error();
  }
}

// The length of the ID3v2 tag whose header is at `at`, footer aside.
std::size_t id3v2_length(const std::string& bytes, std::size_t at) {
  std::size_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) size = size << 7 | static_cast<unsigned char>(bytes[at + i]);
  return 10 + size;
}

// TagLib reads ID3v2 tags that follow the first one at once as its padding, which a save
// rewrites; a header whose size is not synchsafe counts as its 10 bytes. The byte after them is
// audio.
TEST(SaveCheck, Id3v2TagsRightAfterTheFirstAreItsPadding) {
  const std::string duplicate = quillmoor::testing::read_file_bytes(
      quillmoor::testing::taglib_data_dir() / "duplicate_id3v2.mp3");
  const std::size_t second = id3v2_length(duplicate, 0);
  ASSERT_EQ(duplicate.compare(second, 3, "ID3"), 0);
  const std::size_t after_second = second + id3v2_length(duplicate, second);
  const std::string tagged = write_fixture_bytes("tagged.mp3");
  const std::size_t end = id3v2_length(tagged, 0);
  const std::string broken =
      tagged.substr(0, end) + std::string("ID3\x03\0\0\x7f\x7f\x7f\xff", 10) + tagged.substr(end);
  struct Case {
    const char* name;
    const std::string& bytes;
    std::size_t at;
    bool passes;
  };
  for (const Case& c : {
           Case{"the second tag's header", duplicate, second + 4, true},
           Case{"the second tag's last byte", duplicate, after_second - 1, true},
           Case{"the audio after it", duplicate, after_second, false},
           Case{"a second header without a size", broken, end + 4, true},
           Case{"the audio after that header", broken, end + 10, false},
       }) {
    const Status status =
        check_edit_of(c.bytes, Container::mpeg,
                      [&](PieceTable& t, const std::string&) { t.replace(c.at, 1, "\x5a"); });
    EXPECT_EQ(status.ok(), c.passes) << c.name << ": " << (status.ok() ? "" : status.error());
  }
}

// ffmpeg puts the Vorbis setup header on the comment's last page, which a save lays out anew:
// the bytes of those pages may change, but the setup header inside them may not.
TEST(SaveCheck, OggSetupHeaderOnTheCommentPagesMustStay) {
  const Status status =
      check_edit("ffmpeg.ogg", Container::ogg_vorbis, [](PieceTable& t, const std::string& b) {
        const std::size_t setup = b.find("\x05vorbis");
        ASSERT_NE(setup, std::string::npos);
        ASSERT_LT(setup, b.find("OggS", b.find("\x03vorbis")));  // on the comment's page
        t.replace(setup + 100, 1, std::string(1, static_cast<char>(b[setup + 100] ^ 1)));
      });
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("packet 2 of the Ogg stream"), std::string::npos)
      << status.error();
}

// The udta box of a faststart MP4 (moov before the audio) grown by a free box: only when every
// chunk offset follows the audio does the edit pass.
TEST(SaveCheck, Mp4ChunkOffsetsMustFollowTheAudio) {
  for (const bool follow : {false, true}) {
    const Status status = check_edit(
        "faststart.m4b", Container::mp4,
        [&](PieceTable& t, const std::string& b) { add_free_box_to_udta(t, b, 100, follow); });
    EXPECT_EQ(status.ok(), follow) << status.error();
    if (!follow) {
      EXPECT_NE(status.error().find("chunk offset"), std::string::npos);
    }
  }
}

// An edit that pads a tag out by what a claimed size would add, in each container whose tags pad:
// refused past the new tags and the usual 1024 bytes of padding, as no save of ours comes near
// that; a few hundred bytes more pass.
TEST(SaveCheck, RefusesAFileGrownPastItsTagsAndTheirPadding) {
  using Grow = std::function<void(PieceTable&, const std::string&, std::uint32_t)>;
  // The ID3v2 tag at `at` grown by `n` zero bytes at its end.
  const auto pad_id3v2 = [&](PieceTable& t, const std::string& b, std::size_t at, std::uint32_t n) {
    const std::size_t size = id3v2_length(b, at) - 10;
    t.replace(at + 10 + size, 0, std::string(n, '\0'));
    t.replace(at + 6, 4, synchsafe(size + n));
  };
  // The same in the file's ID3 chunk, the chunk and the file's size grown with it.
  const auto pad_id3_chunk = [&](bool big_endian) {
    return [&, big_endian](PieceTable& t, const std::string& b, std::uint32_t n) {
      const std::size_t chunk = b.find(big_endian ? "ID3 " : "id3 ", 12);
      ASSERT_NE(chunk, std::string::npos);
      const auto size_of = [&](std::size_t at) {
        return big_endian ? read_be32(b, at) : read_le32(b, at);
      };
      const auto size_bytes = [&](std::uint64_t v) { return big_endian ? be32(v) : le32(v); };
      pad_id3v2(t, b, chunk + 8, n);
      t.replace(chunk + 4, 4, size_bytes(size_of(chunk + 4) + n));
      t.replace(4, 4, size_bytes(size_of(4) + n));
    };
  };
  struct Case {
    const char* fixture;
    Container container;
    Grow grow;
  };
  const Case cases[] = {
      {"tagged.wav", Container::wav, pad_id3_chunk(false)},
      {"tagged.aiff", Container::aiff, pad_id3_chunk(true)},
      {"tagged.mp3", Container::mpeg,
       [&](PieceTable& t, const std::string& b, std::uint32_t n) { pad_id3v2(t, b, 0, n); }},
      {"tagged.flac", Container::flac,
       [](PieceTable& t, const std::string& b, std::uint32_t n) {
         const std::size_t at = quillmoor::testing::last_flac_block(b);  // a PADDING block
         ASSERT_NE(at, std::string::npos);
         ASSERT_EQ(b[at] & 0x7f, 1);
         const std::uint64_t length = read_be32(b, at) & 0xffffff;
         t.replace(at + 4 + length, 0, std::string(n, '\0'));
         t.replace(at, 4, be32(0x81000000 | (length + n)));
       }},
      {"faststart.m4b", Container::mp4,
       [](PieceTable& t, const std::string& b, std::uint32_t n) {
         add_free_box_to_udta(t, b, n, true);
       }},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t n : {512u, 1u << 20}) {
      const Status status =
          check_edit(c.fixture, c.container, [&](PieceTable& t, auto& b) { c.grow(t, b, n); });
      if (n == 512) {
        EXPECT_TRUE(status.ok()) << c.fixture << ": " << status.error();
      } else {
        ASSERT_FALSE(status.ok()) << c.fixture << " grew by " << n;
        EXPECT_NE(status.error().find("bytes of padding"), std::string::npos)
            << c.fixture << ": " << status.error();
      }
    }
  }
}

}  // namespace
}  // namespace quillmoor::tags
