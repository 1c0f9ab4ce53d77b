// Files as other programs write them (tests/fixtures/foreign_files.py): what our reader takes
// from them, and that a save of a new title keeps everything else: every other frame, as mutagen
// updates the old tag to ID3v2.4, every other APE item, and the decoded audio. Where mutagen
// misreads or drops a frame of the original (ID3v2 laid out as it does not read it), the test
// names the frame the save must hold instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "id3v2_bytes.h"
#include "tags/tag_file.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::id3v2_frame;
using testing::path_text;

// The parameterised suite runs both of its tests on each row of one table: foreign_file finds the
// file, TagFile reads it, and the row says which fields and duration must come out. The save test
// works on a copy in a temporary directory, so that mutagen's reading of the untouched original
// can serve as the reference for what the save kept. The last test needs no tagged file: it
// assembles ID3v2 tags byte by byte with synchsafe and frame, then reads them back through the
// same TagFile calls.
const Json kSuccess = {{"status", "success"}};

struct ForeignFile {
  const char* name;  // in the write set's foreign/, or taglib/ for TagLib's own test files
  const char* what;
  std::map<ItemKey, std::string> fields;  // what our reader gives; the others it gives none of
  double duration;                        // seconds; < 0: that of foreign/appended_audio.mp3
  // Frames, as read_tags.py gives them, that mutagen reads in the saved file in place of those of
  // the same ID in the original, which it drops or misreads there.
  std::vector<std::string> saved_frames = {};
  std::size_t picture_size = 0;  // of the first picture our reader gives, where it gives one
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ForeignFile; without it a failing case would be reported as raw bytes.
void PrintTo(const ForeignFile& c, std::ostream* out) { *out << c.name; }

// Must stay above kFiles, which copies this map while the file's globals are initialised in order
// of definition.
const std::map<ItemKey, std::string> kId3v22Fields = {{ItemKey::track_title, "TT2 value"},
                                                      {ItemKey::track_artist, "TP1 value"},
                                                      {ItemKey::album_title, "TAL value"},
                                                      {ItemKey::genre, "TCO value"},
                                                      {ItemKey::comment, "A comment"}};

// The fields as the fixtures of ID3v2 layouts name them: "<name> Title", "<name> Artist",
// "<name> Album", and the genre where one is given.
std::map<ItemKey, std::string> named_fields(const std::string& name, const char* genre = nullptr) {
  std::map<ItemKey, std::string> fields = {{ItemKey::track_title, name + " Title"},
                                           {ItemKey::track_artist, name + " Artist"},
                                           {ItemKey::album_title, name + " Album"}};
  if (genre) fields[ItemKey::genre] = genre;
  return fields;
}

const ForeignFile kFiles[] = {
    {"wmp_empty_frames.mp3",
     "frames of size 0 ahead of the text frames: those after them are read and kept",
     {{ItemKey::track_title, "WMP Title"},
      {ItemKey::track_artist, "WMP Artist"},
      {ItemKey::album_title, "WMP Album"},
      {ItemKey::genre, "Books & Spoken"}},
     3.03},
    {"taglib/duplicate_id3v2.mp3",
     "two ID3v2 tags in a row: the first is read and written, the second is its padding",
     {{ItemKey::track_title, "TitleXXXX"},
      {ItemKey::track_artist, "ArtistXXXX"},
      {ItemKey::album_title, "AlbumXXXX"}},
     0.131},
    {"taglib/id3v22-tda.mp3",
     "ID3v2.2 with the date in TYE and TDA: the day and month stay",
     {},
     0.914},
    {"id3v22.mp3", "every ID3v2.2 frame with an ID3v2.4 form keeps its value", kId3v22Fields, 3.03},
    {"id3v22.aiff", "the same in an AIFF's ID3 chunk", kId3v22Fields, 2.0},
    {"unreadable_header.ape",
     "a Monkey's Audio header whose length TagLib must not compute: the APE tag is read without "
     "a duration, and written",
     {{ItemKey::track_title, "APE Title"},
      {ItemKey::track_artist, "APE Artist"},
      {ItemKey::album_title, "APE Album"},
      {ItemKey::genre, "APE Genre"}},
     0.0},
    {"appended_id3v2.mp3",
     "an ID3v2 tag after the audio, larger than it: no audio to time, nor the primary tag",
     {},
     -1},
    {"itunes8_sort_frames.mp3",
     "iTunes 8's sort frames named TST, TSA and TSP ended by a space: read as TSOT, TSOA and "
     "TSOP, and the frames after them read",
     {{ItemKey::track_title, "iTunes 8 Title"},
      {ItemKey::track_artist, "iTunes 8 Artist"},
      {ItemKey::album_title, "iTunes 8 Album"},
      {ItemKey::genre, "Audiobook"},
      {ItemKey::comment, "iTunes 8 comment"}},
     3.03,
     {"TSOA(text=['Album, The'])", "TSOP(text=['Artist, The'])", "TSOT(text=['Title, The'])"}},
    {"utf16_without_bom.mp3", "UTF-16 text without a byte-order mark, read as little-endian",
     named_fields("No BOM"), 3.03},
    {"grouped_v23.mp3",
     "an ID3v2.3 frame's group byte is not its encoding",
     named_fields("Grouped", "Grouped Genre"),
     3.03,
     {"TALB(text=['Grouped Album'])"}},
    {"grouped_v24.mp3",
     "an ID3v2.4 frame's group byte, ahead of its data length, is not its encoding",
     named_fields("Grouped", "Grouped Genre"),
     3.03,
     {"TALB(text=['Grouped Album'])"}},
    {"encoding_past_3.mp3",
     "text whose encoding byte names no encoding is read as its ISO-8859-1 bytes",
     {{ItemKey::track_title, "Encoding Title"}, {ItemKey::album_title, "\u00c4\u00e3\u00ba\u00c3"}},
     3.03,
     {"TALB(text=['\u00c4\u00e3\u00ba\u00c3'])", "TPE2(text=['Album Artist'])"}},
    {"extended_header_v23.mp3", "an ID3v2.3 extended header, whose size does not count itself",
     named_fields("Extended", "Extended Genre"), 3.03},
    {"v22_last_frame.mp3", "an ID3v2.2 tag whose last frame, of 10 bytes, ends it",
     named_fields("Short", "Pop"), 3.03},
    {"itunes_v24_plain_sizes.mp3",
     "ID3v2.4 frame sizes as plain integers: the cover, last before the padding, is read whole",
     named_fields("Plain", "Plain Genre"),
     3.03,
     {},
     131679},
    {"itunes_v24_plain_sizes_unpadded.mp3",
     "the same with the cover ending the tag",
     named_fields("Plain", "Plain Genre"),
     3.03,
     {},
     131679},
    {"v24_footer.mp3", "an ID3v2.4 footer: the short frame before it is read",
     named_fields("Footer"), 3.03},
    {"nul_in_items.m4a",
     "MP4 texts that hold NULs (a freeform item, the comment) are read and written back whole",
     {{ItemKey::track_title, "NUL Title"},
      {ItemKey::track_artist, "NUL Artist"},
      {ItemKey::comment, std::string("First part\0second part", 22)}},
     3.023},
};

// "taglib/id3v22-tda.mp3" becomes id3v22-tda.mp3 in TagLib's data directory; "id3v22.mp3" becomes
// the write fixture foreign/id3v22.mp3.
fs::path foreign_file(std::string_view name) {
  constexpr std::string_view kTagLib = "taglib/";
  if (name.starts_with(kTagLib)) return testing::taglib_data_dir() / name.substr(kTagLib.size());
  return testing::write_fixture("foreign/" + std::string(name));
}

class ForeignFileTest : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(ForeignFileTest, ReadsWhatTheFileHolds) {
  const ForeignFile& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto file = TagFile::open(path_text(foreign_file(c.name)));
  ASSERT_TRUE(file);
  if (c.duration >= 0) {
    EXPECT_NEAR(file->duration(), c.duration, 0.001);
  } else {
    const auto audio =
        TagFile::open(path_text(testing::write_fixture("foreign/appended_audio.mp3")));
    ASSERT_TRUE(audio);
    EXPECT_DOUBLE_EQ(file->duration(), audio->duration());
  }
  const Tag* tag = file->primary_tag();
  for (const ItemKey key : {ItemKey::track_title, ItemKey::track_artist, ItemKey::album_title,
                            ItemKey::genre, ItemKey::comment}) {
    const auto expected = c.fields.find(key);
    const auto text = tag ? tag->first_text(key) : std::nullopt;
    if (expected == c.fields.end()) {
      EXPECT_EQ(text, std::nullopt) << static_cast<int>(key);
    } else {
      EXPECT_EQ(text, expected->second) << static_cast<int>(key);
    }
  }
  if (c.picture_size) {
    ASSERT_TRUE(tag);
    const std::vector<Picture> pictures = tag->pictures();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.front().data.size(), c.picture_size);
  }
}

// The ID of a frame as read_tags.py gives it.
std::string frame_id(const std::string& frame) { return frame.substr(0, frame.find('(')); }

bool saved_in_place(const ForeignFile& c, std::string_view id) {
  return std::any_of(c.saved_frames.begin(), c.saved_frames.end(),
                     [&](const std::string& frame) { return frame_id(frame) == id; });
}

TEST_P(ForeignFileTest, ANewTitleKeepsTheRestAndTheAudio) {
  const ForeignFile& c = GetParam();
  SCOPED_TRACE(c.what);
  const testing::TempDir dir;
  const fs::path original = foreign_file(c.name);
  const fs::path file = dir.path() / original.filename();
  fs::copy_file(original, file);
  const auto md5_before = testing::audio_md5(file);

  const auto outcome = testing::write_metadata({{"file_path", path_text(file)}, {"title", "New"}});
  ASSERT_EQ(outcome.result, kSuccess);
  const auto reread = TagFile::open(path_text(file));
  ASSERT_TRUE(reread && reread->primary_tag());
  EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_title), "New");
  if (c.duration >= 0) {
    EXPECT_NEAR(reread->duration(), c.duration, 0.001);
  }

  const auto expected = testing::mutagen_tags(original, testing::Id3Frames::as_v24);
  if (!expected) return;  // mutagen and ffmpeg cannot run here (Windows under Wine)
  EXPECT_EQ(testing::audio_md5(file), md5_before) << "the decoded audio changed";
  const auto saved = testing::mutagen_tags(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["title"], Json::array({"New"}));
  const std::map<std::string, std::string_view> field_frames = {
      {"artist", "TPE1"},  {"album", "TALB"}, {"genre", "TCON"},
      {"comment", "COMM"}, {"keep", "TXXX"},  {"pictures", "APIC"}};
  for (const auto& [field, frame] : field_frames) {
    if (saved_in_place(c, frame)) continue;  // compared as a frame below
    EXPECT_EQ(saved->value(field, Json()), expected->value(field, Json())) << field;
  }
  // Every frame but the title, as mutagen makes them of the old tag in ID3v2.4.
  const auto others = [](const Json& tags) {
    std::vector<std::string> frames;
    for (const Json& frame : tags.value("id3_frames", Json::array())) {
      if (frame_id(frame) != "TIT2") frames.push_back(frame);
    }
    return frames;
  };
  std::vector<std::string> expected_frames = others(*expected);
  std::erase_if(expected_frames,
                [&](const std::string& f) { return saved_in_place(c, frame_id(f)); });
  expected_frames.insert(expected_frames.end(), c.saved_frames.begin(), c.saved_frames.end());
  std::sort(expected_frames.begin(), expected_frames.end());
  EXPECT_EQ(others(*saved), expected_frames);
}

INSTANTIATE_TEST_SUITE_P(Foreign, ForeignFileTest, ::testing::ValuesIn(kFiles));

// Frames of size 0 anywhere in a tag of any version are stepped over; the text frames around
// them are read.
TEST(EmptyFrames, AreSteppedOverInEveryVersion) {
  const std::string audio = testing::write_fixture_bytes("bare.mp3");
  const std::string title = std::string("\0", 1) + "Title";
  const std::string artist = std::string("\0", 1) + "Artist";
  for (const int version : {2, 3, 4}) {
    const std::string empty = id3v2_frame(version, "TENC", "") + id3v2_frame(version, "TCOP", "");
    const std::string tit2 = id3v2_frame(version, version == 2 ? "TT2" : "TIT2", title);
    const std::string tpe1 = id3v2_frame(version, version == 2 ? "TP1" : "TPE1", artist);
    for (const auto& [where, frames] : std::vector<std::pair<const char*, std::string>>{
             {"first", empty + tit2 + tpe1},
             {"between", tit2 + empty + tpe1},
             {"last, before the padding", tit2 + tpe1 + empty + std::string(64, '\0')},
             {"last, without padding", tit2 + tpe1 + empty}}) {
      SCOPED_TRACE("ID3v2." + std::to_string(version) + ", empty frames " + where);
      const testing::TempDir dir;
      const fs::path file = dir.path() / "empty.mp3";
      testing::write_file_bytes(file, testing::id3v2_tag(version, frames) + audio);
      const auto read = TagFile::open(path_text(file));
      ASSERT_TRUE(read && read->primary_tag());
      EXPECT_EQ(read->primary_tag()->first_text(ItemKey::track_title), "Title");
      EXPECT_EQ(read->primary_tag()->first_text(ItemKey::track_artist), "Artist");
    }
  }
}

}  // namespace
}  // namespace quillmoor
