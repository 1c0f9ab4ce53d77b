// TagLib's own test files (tests/data of its source tarball, extracted at test time by the
// audio_fixtures step): about a hundred files from many taggers, damaged ones among them, each
// through extract_metadata and write_metadata. A save must read back and leave the decoded audio
// as it was; a refusal must say why and leave the file byte for byte as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tags/tag_file.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::read_file_bytes;

// What write_metadata answers: success, or an error that starts with this text.
constexpr const char* kSaved = nullptr;
// Stops before whatever the message says about the extension, so one prefix serves rows as
// different as .id3, .mod, .wma and .oga.
constexpr const char* kNoContainer =
    "Failed to read file (even without tags): no supported audio container has the extension";
// Kept apart from kNoContainer because a name without a dot gets its own message; the row for
// no-extension expects it.
constexpr const char* kNoExtension =
    "Failed to read file (even without tags): the file name has no extension";
// A file can be readable and still be refused: infloop.m4a gives the title "Udo", yet its save
// must end in this error.
constexpr const char* kDamagedMp4 = "Failed to read file (even without tags): damaged MP4 data";
// Expected for the .mpc, .wv, .spx and .m4v rows, including tagged.wv, whose title extraction does
// read.
constexpr const char* kNoTag = "Failed to get tag";
// Cut off before the byte's position, so the rows do not depend on where in the file the
// difference lies.
constexpr const char* kOutsideTags =
    "Failed to save tags: the save would change the original's bytes at byte";
constexpr const char* kNotReadBack =
    "Failed to save tags: the new version does not read back as written: its title is missing";
constexpr const char* kOpenEndedData =
    "Failed to save tags: the WAV's data chunk gives no length of its own (0, or more than the "
    "file holds), so players read the file up to its end as audio";

// Stands for an answer with no title key at all, which the test tells apart from a title that is
// present but empty.
const std::optional<std::string> kNoTitle;

// One row drives one run of the parameterized test: `name` picks the file, `title` is checked
// before the save, and `write` chooses between the refusal checks and the read-back checks.
struct DataFile {
  const char* name;
  std::optional<std::string> title;  // extract_metadata's, before the write
  const char* write;                 // kSaved, or the start of the error
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without
// it, a failure would print the struct's raw bytes.
void PrintTo(const DataFile& f, std::ostream* out) { *out << f.name; }

// One row a file. Files that TagLib does not write right yet, refused for now: 64bit.mp4,
// garbage.mp3. Those cut short inside their ID3v2 tag (compressed_id3_frame.mp3,
// excessive_alloc.mp3, w000.mp3) save with the tag as far as the file holds it.
const std::vector<DataFile> kFiles = {
    {"005411.id3", kNoTitle, kNoContainer},
    {"64bit.mp4", kNoTitle, kOutsideTags},
    {"alaw.aifc", kNoTitle, kSaved},
    {"alaw.wav", kNoTitle, kSaved},
    {"ape-id3v1.mp3", kNoTitle, kSaved},
    {"ape-id3v2.mp3", "Title", kSaved},
    {"ape.mp3", kNoTitle, kSaved},
    {"bladeenc.mp3", kNoTitle, kSaved},
    {"blank_video.m4v", kNoTitle, kNoTag},
    {"broken-tenc.id3", kNoTitle, kNoContainer},
    {"changed.mod", kNoTitle, kNoContainer},
    {"changed.s3m", kNoTitle, kNoContainer},
    {"changed.xm", kNoTitle, kNoContainer},
    {"click.mpc", kNoTitle, kNoTag},
    {"click.wv", kNoTitle, kNoTag},
    {"compressed_id3_frame.mp3", "Braveheart Theme (Techno remix", kSaved},
    {"correctness_gain_silent_output.opus", kNoTitle, kSaved},
    {"covr-junk.m4a", kNoTitle, kSaved},
    {"dsd_stereo.wv", "Long Hard Road (excerpt)", kNoTag},
    {"duplicate_id3v2.aiff", "Title1", kSaved},
    {"duplicate_id3v2.mp3", "TitleXXXX", kSaved},
    {"duplicate_tags.wav", "Title1", kSaved},
    {"empty-seektable.flac", kNoTitle, kSaved},
    {"empty.aiff", kNoTitle, kSaved},
    {"empty.ogg", kNoTitle, kSaved},
    {"empty.spx", kNoTitle, kNoTag},
    {"empty.tta", kNoTitle, kNoContainer},
    {"empty.wav", kNoTitle, kSaved},
    {"empty10ms.dff", kNoTitle, kNoContainer},
    {"empty10ms.dsf", kNoTitle, kNoContainer},
    {"empty1s.aac", kNoTitle, kSaved},
    {"empty_alac.m4a", "empty_alac", kSaved},
    {"empty_flac.oga", kNoTitle, kNoContainer},
    {"empty_vorbis.oga", kNoTitle, kNoContainer},
    {"excessive_alloc.aif", kNoTitle, kNotReadBack},
    {"excessive_alloc.mp3", "Bush", kSaved},
    {"extended-header.mp3", "Druids", kSaved},
    {"float64.wav", kNoTitle, kSaved},
    {"four_channels.wv", kNoTitle, kNoTag},
    {"garbage.mp3", "Title A", kOutsideTags},
    {"gnre.m4a", kNoTitle, kSaved},
    {"has-tags.m4a", kNoTitle, kSaved},
    {"id3v22-tda.mp3", kNoTitle, kSaved},
    {"ilst-is-last.m4a", "Intro", kSaved},
    {"infloop.m4a", "Udo", kDamagedMp4},
    {"infloop.mpc", kNoTitle, kNoTag},
    {"infloop.wav", kNoTitle, kSaved},
    {"infloop.wv", kNoTitle, kNoTag},
    {"invalid-chunk.wav", kNoTitle, kSaved},
    {"invalid-frames1.mp3", kNoTitle, kSaved},
    {"invalid-frames2.mp3", kNoTitle, kSaved},
    {"invalid-frames3.mp3", kNoTitle, kSaved},
    {"itunes10.mp3", "iTunes10MP3", kSaved},
    {"lame_cbr.mp3", kNoTitle, kSaved},
    {"lame_vbr.mp3", kNoTitle, kSaved},
    {"longloop.ape", kNoTitle, kSaved},
    {"lossless.wma", kNoTitle, kNoContainer},
    {"lowercase-fields.ogg", "TEST TITLE", kSaved},
    {"mac-390-hdr.ape", kNoTitle, kSaved},
    {"mac-396.ape", kNoTitle, kSaved},
    {"mac-399-id3v2.ape", kNoTitle, kSaved},
    {"mac-399-tagged.ape", std::string(2048, 'x'), kSaved},
    {"mac-399.ape", kNoTitle, kSaved},
    {"mpeg2.mp3", kNoTitle, kSaved},
    {"multiple-vc.flac", kNoTitle, kSaved},
    {"no-extension", kNoTitle, kNoExtension},
    {"no-tags.3g2", kNoTitle, kNoContainer},
    {"no-tags.flac", kNoTitle, kSaved},
    {"no-tags.m4a", kNoTitle, kSaved},
    {"no_length.wv", kNoTitle, kNoTag},
    {"noise.aif", kNoTitle, kSaved},
    {"noise_odd.aif", kNoTitle, kSaved},
    {"non-full-meta.m4a", kNoTitle, kSaved},
    {"non_standard_rate.wv", kNoTitle, kNoTag},
    {"nonprintable-atom-type.m4a", kNoTitle, kSaved},
    {"pcm_with_fact_chunk.wav", kNoTitle, kSaved},
    {"rare_frames.mp3", kNoTitle, kSaved},
    {"segfault.aif", kNoTitle, kSaved},
    {"segfault.mpc", kNoTitle, kNoTag},
    {"segfault.oga", kNoTitle, kNoContainer},
    {"segfault.wav", kNoTitle, kOpenEndedData},
    {"segfault2.mpc", kNoTitle, kNoTag},
    {"silence-1.wma", kNoTitle, kNoContainer},
    {"silence-44-s.flac", "Silence", kSaved},
    {"sinewave.flac", kNoTitle, kSaved},
    {"stripped.xm", kNoTitle, kNoContainer},
    {"sv4_header.mpc", kNoTitle, kNoTag},
    {"sv5_header.mpc", kNoTitle, kNoTag},
    {"sv8_header.mpc", kNoTitle, kNoTag},
    {"tagged.tta", kNoTitle, kNoContainer},
    {"tagged.wv", "TestTitle", kNoTag},
    {"test.it", kNoTitle, kNoContainer},
    {"test.mod", kNoTitle, kNoContainer},
    {"test.ogg", kNoTitle, kSaved},
    {"test.s3m", kNoTitle, kNoContainer},
    {"test.xm", kNoTitle, kNoContainer},
    {"toc_many_children.mp3", kNoTitle, kSaved},
    {"uint8we.wav", kNoTitle, kSaved},
    {"unsupported-extension.xx", kNoTitle, kNoContainer},
    {"unsynch.id3", kNoTitle, kNoContainer},
    {"w000.mp3", "Knowing You", kSaved},
    {"xing.mp3", kNoTitle, kSaved},
    {"zero-length-mdat.m4a", "Sine wave 440Hz", kSaved},
    {"zero-size-chunk.wav", kNoTitle, kSaved},
    {"zero-sized-padding.flac", std::string(4118, 'X'), kSaved},
    {"zerodiv.ape", kNoTitle, kSaved},
    {"zerodiv.mpc", kNoTitle, kNoTag},
};

// Goes through the plugin call rather than TagFile, so the test sees the same JSON a caller gets.
// Covers are left out here; the test reads the picture through TagFile instead.
Json extract(const fs::path& file) {
  return testing::call_plugin("extract_metadata",
                              Json{{"file_path", path_text(file)}, {"extract_cover", false}})
      .json();
}

// The table names every file of the folder, and only those.
TEST(TagLibData, TheTableCoversEveryFile) {
  std::set<std::string> on_disk, in_table;
  for (const auto& entry : fs::directory_iterator(testing::taglib_data_dir())) {
    on_disk.insert(entry.path().filename().string());
  }
  // A set hides a row entered twice, but such a row would still be caught, since GoogleTest
  // rejects two parameterized tests of the same name.
  for (const DataFile& f : kFiles) in_table.insert(f.name);
  // Equality fails in both directions: for a file that has no row, and for a row whose file is
  // gone.
  EXPECT_EQ(on_disk, in_table);
}

class TagLibDataTest : public ::testing::TestWithParam<DataFile> {};

// Works on a copy in a fresh folder. The bytes, the metadata and the audio checksum are taken
// before the save, because each later check compares against them; then the row's `write` decides
// which half of the checks runs.
TEST_P(TagLibDataTest, ExtractsAndSavesOrRefusesCleanly) {
  const DataFile& f = GetParam();
  testing::TempDir dir;
  const fs::path file = dir.path() / f.name;
  fs::copy_file(testing::taglib_data_dir() / f.name, file);
  const fs::path cover = dir.path() / "cover.png";
  fs::copy_file(testing::write_fixture("cover.png"), cover);
  const std::string before = read_file_bytes(file);

  const Json metadata = extract(file);
  // Holds for refused rows too: 005411.id3 cannot be saved, but extracting from it must still
  // answer without an error.
  EXPECT_FALSE(metadata.contains("error")) << metadata.dump();
  // A missing key becomes nullopt, so it matches kNoTitle, while an empty title in the answer
  // would not.
  EXPECT_EQ(metadata.contains("title") ? std::optional(metadata["title"].get<std::string>())
                                       : std::nullopt,
            f.title);

  // Must be taken before the save, which rewrites this same file. It may come back empty, and then
  // the comparison at the end is skipped.
  const auto md5_before = testing::audio_md5(file);
  const Json params = {{"file_path", path_text(file)},  {"title", "New Title"},
                       {"artist", "New Artist"},        {"album", "New Album"},
                       {"genre", "Audiobook"},          {"description", "New synopsis"},
                       {"cover_path", path_text(cover)}};
  const auto outcome = testing::write_metadata(params);
  // The two entries are the audio copy and cover.png. Counting before the branch holds refused and
  // successful saves alike to leaving no temporary file or journal behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "a file was left beside it";

  // Compares pointers, not text: kSaved is null and the error constants are not. The branch also
  // keeps a null `write` from reaching rfind below, which needs a real string.
  if (f.write != kSaved) {
    ASSERT_TRUE(outcome.result.contains("error")) << outcome.result.dump();
    const std::string error = outcome.result["error"].get<std::string>();
    // With a start position of 0, rfind can only match at the beginning: it gives 0 when the error
    // starts with the expected text and npos otherwise, even if the text occurs later on.
    EXPECT_EQ(error.rfind(f.write, 0), 0u) << error;
    // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two whole
    // audio files.
    EXPECT_TRUE(read_file_bytes(file) == before) << "a refused save changed the file";
    return;
  }
  // The whole object is compared, so any further key beside the status fails the test as well.
  ASSERT_EQ(outcome.result, Json({{"status", "success"}}));
  const Json saved = extract(file);
  // The empty default turns a missing key into an ordinary mismatch, so the remaining fields are
  // still checked and reported.
  EXPECT_EQ(saved.value("title", ""), "New Title") << saved.dump();
  EXPECT_EQ(saved.value("artist", ""), "New Artist");
  EXPECT_EQ(saved.value("album", ""), "New Album");
  EXPECT_EQ(saved.value("genre", ""), "Audiobook");
  // The request's `description` comes back under the key `comment` when the file is extracted.
  EXPECT_EQ(saved.value("comment", ""), "New synopsis");
  const auto reread = TagFile::open(path_text(file));
  // Stops the test here if the file does not open or has no primary tag, since the lines below
  // dereference both.
  ASSERT_TRUE(reread && reread->primary_tag());
  const auto pictures = reread->primary_tag()->pictures();
  ASSERT_FALSE(pictures.empty());
  // Looks at the last picture only, so pictures listed before it do not fail the test; the last
  // one must hold the cover file's exact bytes.
  EXPECT_TRUE(pictures.back().data == read_file_bytes(cover));
  // (files ffmpeg cannot decode, such as one whose page checksum is wrong, are not compared)
  if (md5_before) {
    // Run after the tags were read back, on the file as the save left it. A save after which no
    // checksum can be made fails too, because an empty result differs from the one taken before.
    EXPECT_EQ(testing::audio_md5(file), md5_before) << "the decoded audio changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TagLibDataTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<DataFile>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // ape-id3v1.mp3 becomes ape_id3v1_mp3. The results must stay unique:
                           // names differing only in punctuation, such as a-b.mp3 and a_b.mp3,
                           // would clash.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // The cast matters where char is signed: passing isalnum a negative
                             // value other than EOF is undefined.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quillmoor
