/*
 * Runs the write_metadata method on copies of fixture files and checks its JSON answer, its log
 * lines and the bytes or tags left in the file. A test usually makes a Workspace, copies a fixture
 * into it, takes a hash or the bytes, saves, and reads the result back through extract_metadata,
 * TagFile and, where they can run, mutagen and ffprobe. Those outside tools answer with an empty
 * optional where they cannot run, and the checks that need them are then skipped. Tests of
 * failures compare the whole file with its bytes before the call.
 */
#include "write/write_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "json/json_writer.h"
#include "stderr_capture.h"
#include "tags/tag_file.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_fixture;
using testing::write_fixture_bytes;
using testing::write_metadata;

// Compared with the whole answer, so an additional key in the result fails a test as well.
const Json kSuccess = {{"status", "success"}};

// A name without a dot comes back whole, because npos + 1 wraps to 0; "tagged.flac" gives "flac".
std::string extension_of(const std::string& name) { return name.substr(name.rfind('.') + 1); }

// A fixture copied into a folder whose name has CJK characters and spaces.
struct Workspace {
  // Declared before folder, whose initializer uses it; members are initialized in order of
  // declaration.
  TempDir dir;
  fs::path folder;
  explicit Workspace() : folder(dir.path() / testing::utf8_path("有声 书 folder")) {
    fs::create_directory(folder);
  }
  // An empty name keeps the fixture's own. copy_file throws when the target exists, so one
  // workspace takes a given name once.
  fs::path copy(const std::string& fixture, const std::string& name = "") {
    const fs::path target = folder / (name.empty() ? fixture : name);
    fs::copy_file(write_fixture(fixture), target);
    return target;
  }
};

TEST(WriteMetadata, ParametersWithoutAPathFailSilently) {
  // The parameters go in as raw text, so that roots which are no object ("null", "[]") can be sent
  // next to a path of the wrong type. All five must give the same answer.
  for (const char* params : {"{}", R"({"file_path":7})", "null", "[]", R"({"file_path":null})"}) {
    testing::StderrCapture log;
    const auto call = testing::call_plugin("write_metadata", std::string(params));
    EXPECT_EQ(call.json(), Json({{"error", "Missing file_path"}})) << params;
    EXPECT_EQ(log.text(), "") << params;
  }
}

TEST(WriteMetadata, AMissingFileIsReportedAndLogged) {
  TempDir dir;
  const std::string path = path_text(dir.path() / "nope.mp3");
  const auto outcome = write_metadata({{"file_path", path}, {"title", "x"}});
  EXPECT_EQ(outcome.result, Json({{"error", "File not found: " + path}}));
  // The whole log is this one line: the check comes ahead of the "Writing metadata to" line that
  // begins the log of a typical request.
  EXPECT_EQ(outcome.log, std::vector<std::string>{"[quillmoor] File not found: " + path});
}

// Every writable format: the fields and the cover read back by mutagen and ffprobe, the other
// items and the type-17 and undefined-type pictures kept, the audio unchanged.
struct RoundTrip {
  const char* fixture;
  bool has_extra;  // the fixture holds a "KEEP" item and pictures of types 4, 17 and 30
};

// GoogleTest finds this by the argument's namespace and prints the fixture's name in place of the
// struct's raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.fixture; }

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Checks go from the method's answer to the audio, our own reader and then the outside tools, so
// that the part which needs no tool has run before the early return.
TEST_P(RoundTripTest, FieldsAndCoverReadBackAndAudioStays) {
  const RoundTrip& c = GetParam();
  Workspace work;
  const fs::path file = work.copy(c.fixture);
  // The cover gets a name with a CJK character and a space too, so both paths in the request go
  // through the same text conversion.
  const fs::path cover = work.copy("cover.png", "前 cover.png");
  const auto md5_before = testing::audio_md5(file);

  const Json params = {{"file_path", path_text(file)},  {"title", "新的标题 New Title"},
                       {"artist", "The Narrator"},      {"album", "Album \xc3\x9c"},
                       {"genre", "Audiobook"},          {"description", "Line one\nline two"},
                       {"cover_path", path_text(cover)}};
  const auto outcome = write_metadata(params);
  // An ASSERT, since reading back a file that was not saved would only add misleading failures.
  ASSERT_EQ(outcome.result, kSuccess) << testing::path_text(file);
  EXPECT_EQ(outcome.log.back(), "[quillmoor] Metadata saved successfully");

  // The condition is the hash from before the save: if that one could be taken, an empty hash
  // afterwards is a failure and not a reason to skip.
  if (const auto md5_after = testing::audio_md5(file); md5_before) {
    EXPECT_EQ(md5_after, md5_before) << "the decoded audio changed";
  }

  // Our own reader, here and under Wine.
  const auto extracted = testing::call_plugin(
      "extract_metadata", Json{{"file_path", path_text(file)}, {"extract_cover", false}});
  const Json metadata = extracted.json();
  EXPECT_EQ(metadata.value("title", ""), "新的标题 New Title") << metadata.dump();
  EXPECT_EQ(metadata.value("album", ""), "Album \xc3\x9c");
  EXPECT_EQ(metadata.value("genre", ""), "Audiobook");
  // The description parameter comes back under "comment", with its line break intact.
  EXPECT_EQ(metadata.value("comment", ""), "Line one\nline two");
  // A plausible duration shows that the audio properties can still be parsed behind the new tag.
  EXPECT_GT(metadata.value("duration", 0.0), 1.0);
  const auto reread = TagFile::open(path_text(file));
  ASSERT_TRUE(reread && reread->primary_tag());
  const std::vector<Picture> pictures = reread->primary_tag()->pictures();
  ASSERT_FALSE(pictures.empty());
  // The new cover is expected after the pictures that were kept, and byte for byte the file given:
  // a PNG is stored without conversion.
  EXPECT_EQ(pictures.back().data, write_fixture_bytes("cover.png"));
  EXPECT_EQ(pictures.back().mime_kind, MimeKind::png);

  const auto tags = testing::mutagen_tags(file);
  if (!tags) return;  // mutagen and ffprobe cannot run here (Windows under Wine)
  EXPECT_EQ((*tags)["title"], Json::array({"新的标题 New Title"}));
  EXPECT_EQ((*tags)["artist"], Json::array({"The Narrator"}));
  EXPECT_EQ((*tags)["album"], Json::array({"Album \xc3\x9c"}));
  EXPECT_EQ((*tags)["genre"], Json::array({"Audiobook"}));
  EXPECT_EQ((*tags)["comment"], Json::array({"Line one\nline two"}));
  // Checked only where the helper reports a language for the comment.
  if (tags->contains("comment_lang")) {
    EXPECT_EQ((*tags)["comment_lang"], Json::array({"XXX"}));
  }
  if (c.has_extra) {
    EXPECT_EQ((*tags)["keep"], Json::array({"kept"}));
  }

  const std::string ext = extension_of(c.fixture);
  std::vector<int> types;
  for (const Json& picture : (*tags)["pictures"]) {
    // Recorded before the size test below, so the list holds the kept pictures as well as the new
    // cover, in stored order.
    types.push_back(picture["type"].get<int>());
    if (picture["size"] == 554) continue;  // one of the fixture's own pictures
    // The first four bytes of the PNG signature, in hex.
    EXPECT_EQ(picture["head"], "89504e47");
    EXPECT_EQ(picture["size"].get<std::size_t>(), write_fixture_bytes("cover.png").size());
    // This format names the item that holds the cover, so the name is what marks it as the front.
    if (ext == "ape") {
      EXPECT_EQ(picture["key"], "Cover Art (Front)");
    }
  }
  std::vector<int> expected;
  if (ext == "m4a" || ext == "m4b" || ext == "mp4") {
    expected = {0};  // covers carry no type; the old one was replaced
  } else if (ext == "ape") {
    expected = {0};
  } else {
    // Of the fixture's types 4, 17 and 30 the save drops 4, keeps the other two in order and
    // appends the new front cover as 3. A fixture without extras ends with that cover alone.
    expected = c.has_extra ? std::vector<int>{17, 30, 3} : std::vector<int>{3};
  }
  EXPECT_EQ(types, expected);

  if (const auto probed = testing::ffprobe_tags(file); probed && ext != "ape" && ext != "wav") {
    // (ffmpeg reads only the pictures of a WAV file's ID3 chunk, and cannot parse our APE file)
    EXPECT_EQ(probed->value("title", ""), "新的标题 New Title") << probed->dump();
    EXPECT_EQ(probed->value("artist", ""), "The Narrator") << probed->dump();
  }
}

// A new format needs a line here and, if its pictures carry no type, its extension among the
// branches that expect {0}. The flag selects both the "keep" check and the longer list of types.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTest,
    ::testing::Values(RoundTrip{"tagged.mp3", true}, RoundTrip{"tight.mp3", true},
                      RoundTrip{"bare.mp3", false}, RoundTrip{"stream.aac", false},
                      RoundTrip{"tagged.wav", true}, RoundTrip{"tagged.aiff", true},
                      RoundTrip{"tagged.m4a", true}, RoundTrip{"faststart.m4b", true},
                      RoundTrip{"tail.m4b", true}, RoundTrip{"bare.mp4", false},
                      RoundTrip{"tagged.flac", true}, RoundTrip{"tight.flac", false},
                      RoundTrip{"tagged.ogg", true}, RoundTrip{"tagged.opus", true},
                      RoundTrip{"tagged.ape", true}));

// Covers of the sizes libraries hold, in every container: the cover reads back whole and the
// audio stays, for Ogg Vorbis as ffmpeg lays it out too (its setup header shares the comment's
// last page, which such a cover spreads over many) and with a comment that already spans pages.
TEST(WriteMetadata, UsualSizeCoversInEveryContainer) {
  // Fourteen fixtures with three covers each make 42 saves, each on a fresh copy, so that one
  // cover cannot make room for the next.
  for (const char* fixture :
       {"tagged.mp3", "tight.mp3", "stream.aac", "tagged.wav", "tagged.aiff", "tagged.m4a",
        "faststart.m4b", "tagged.flac", "tight.flac", "tagged.ogg", "ffmpeg.ogg",
        "long-comment.ogg", "tagged.opus", "tagged.ape"}) {
    // Taken once from the untouched fixture and compared after each of its three saves.
    const auto md5_before = testing::audio_md5(write_fixture(fixture));
    for (const char* cover_name : {"cover-50k.jpg", "cover-200k.jpg", "cover-1m.jpg"}) {
      SCOPED_TRACE(std::string(fixture) + " with " + cover_name);
      Workspace work;
      const fs::path file = work.copy(fixture);
      const fs::path cover = work.copy(cover_name);
      const auto outcome = write_metadata(
          {{"file_path", path_text(file)}, {"title", "Covered"}, {"cover_path", path_text(cover)}});
      ASSERT_EQ(outcome.result, kSuccess);
      if (md5_before) {
        EXPECT_EQ(testing::audio_md5(file), md5_before) << "the decoded audio changed";
      }
      const auto reread = TagFile::open(path_text(file));
      ASSERT_TRUE(reread && reread->primary_tag());
      EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_title), "Covered");
      const std::vector<Picture> pictures = reread->primary_tag()->pictures();
      ASSERT_FALSE(pictures.empty());
      // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole images into the
      // test output.
      EXPECT_TRUE(pictures.back().data == write_fixture_bytes(cover_name));
      if (const auto tags = testing::mutagen_tags(file)) {
        EXPECT_EQ((*tags)["title"], Json::array({"Covered"}));
        // The new cover is the last picture here as well, so its size is compared with that of the
        // file given.
        EXPECT_EQ((*tags)["pictures"].back()["size"].get<std::size_t>(),
                  write_fixture_bytes(cover_name).size());
      }
    }
  }
}

// An Ogg Vorbis comment of 130 KB, which ffmpeg spreads over pages with the setup header on the
// last of them, takes a new title and keeps its synopsis.
TEST(WriteMetadata, AnOggCommentThatSpansPagesTakesANewTitle) {
  Workspace work;
  const fs::path file = work.copy("long-comment.ogg");
  const auto md5_before = testing::audio_md5(file);
  ASSERT_EQ(write_metadata({{"file_path", path_text(file)}, {"title", "Retitled"}}).result,
            kSuccess);
  // Where the audio cannot be decoded both hashes are empty and compare equal, so the line needs
  // no condition.
  EXPECT_EQ(testing::audio_md5(file), md5_before);
  const auto reread = TagFile::open(path_text(file));
  ASSERT_TRUE(reread && reread->primary_tag());
  EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_title), "Retitled");
  const auto synopsis = reread->primary_tag()->description_text();
  ASSERT_TRUE(synopsis);
  // 15 × 8667 = 130005 bytes, the length of the stored synopsis; the request names only a title,
  // so none of it may be lost when the pages are laid out again.
  EXPECT_EQ(synopsis->size(), 15u * 8667u);
}

// A description write replaces the comment item and updates the format's own description fields
// where the file holds them, creating none; iTunes' comment frames (gapless playback data among
// them) stay as they were, and so does the audio.
TEST(WriteMetadata, ADescriptionReplacesTheCommentAndTheDescriptionFieldsThatExist) {
  const std::string kText = "A new synopsis";
  // Keys in updated must hold the new text after the save, and keys in absent must not have been
  // created. With both lists empty, as for the MP3, the comment checks below do the work.
  struct Case {
    const char* fixture;               // of the extraction set
    std::vector<const char*> updated;  // mutagen's keys for the description fields
    std::vector<const char*> absent;
  };
  // The cases pair files that have a field with files that lack it: ldes_only.m4b gets its ldes
  // updated but no desc, and tone.m4b gets neither, just the comment.
  for (const Case& c :
       std::vector<Case>{{"rules/itunes_comments.mp3", {}, {}},
                         {"rules/ffmpeg_comment.flac", {"description"}, {}},
                         {"rules/ffmpeg_comment.opus", {"description"}, {}},
                         {"rules/comment_and_description.flac", {"description"}, {}},
                         {"tone.flac", {}, {"description"}},
                         {"rules/desc_and_ldes.m4b", {"desc", "ldes"}, {}},
                         {"rules/ldes_only.m4b", {"ldes"}, {"desc"}},
                         {"tone.m4b", {}, {"desc", "ldes"}}}) {
    SCOPED_TRACE(c.fixture);
    Workspace work;
    const fs::path file = testing::copy_fixture(c.fixture, work.folder);
    // Kept whole, because the comment frames expected after the save are built from the ones found
    // here.
    const auto before = testing::mutagen_tags(file);
    const auto md5_before = testing::audio_md5(file);
    const auto outcome = write_metadata({{"file_path", path_text(file)}, {"description", kText}});
    ASSERT_EQ(outcome.result, kSuccess);
    EXPECT_EQ(testing::audio_md5(file), md5_before);

    const auto reread = TagFile::open(path_text(file));
    ASSERT_TRUE(reread && reread->primary_tag());
    EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::comment), kText);
    // An empty updated list means that the reader must still find no description, although the
    // comment now holds the text.
    EXPECT_EQ(reread->primary_tag()->description_text(),
              c.updated.empty() ? std::nullopt : std::optional(kText));

    const auto tags = testing::mutagen_tags(file);
    if (!tags) continue;  // mutagen cannot run here (Windows under Wine)
    for (const char* key : c.updated) {
      // value() turns a missing key into null, which fails the comparison, so a field that
      // vanished is reported like one with the wrong text.
      EXPECT_EQ(tags->value(key, Json()), Json::array({kText})) << key;
    }
    for (const char* key : c.absent) EXPECT_FALSE(tags->contains(key)) << key;
    if (tags->contains("comment_frames")) {
      // Frames are keyed by their description, and the plain comment has an empty one. The
      // expected set is the old one with that single entry replaced, so a lost or changed iTunes
      // frame shows up.
      Json expected = before->at("comment_frames");
      // Makes sure that the fixture holds such a frame to begin with; otherwise the comparison
      // below would prove nothing about it.
      EXPECT_TRUE(expected.contains("iTunSMPB"));
      expected[""] = Json::array({kText});
      EXPECT_EQ(tags->at("comment_frames"), expected);
    } else {
      EXPECT_EQ(tags->value("comment", Json()), Json::array({kText}));
    }
  }
}

// TagLib's own frame parser would save "(101)Talk" as the two genres "101" and "Talk".
TEST(WriteMetadata, AnEditKeepsAGenreReferenceAsStored) {
  // Three containers with the same kind of stored genre; the request changes just the title, so
  // the genre has to pass through the save untouched.
  for (const char* fixture : {"rules/genre_own_refinement.mp3", "rules/genre_own_refinement.wav",
                              "rules/genre_own_refinement.aiff"}) {
    SCOPED_TRACE(fixture);
    Workspace work;
    const fs::path file = testing::copy_fixture(fixture, work.folder);
    ASSERT_EQ(write_metadata({{"file_path", path_text(file)}, {"title", "Edited"}}).result,
              kSuccess);
    const auto reread = TagFile::open(path_text(file));
    ASSERT_TRUE(reread && reread->primary_tag());
    // Our reader shows the refinement "Talk" alone, which would look the same if the reference had
    // been lost; the check of the raw text "(101)Talk" below tells the two apart.
    EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::genre), "Talk");
    if (const auto tags = testing::mutagen_tags(file)) {
      EXPECT_EQ(tags->value("genre", Json()), Json::array({"(101)Talk"}));
    }
  }
}

// One request mixes the kinds of value: an empty string is written, while null and a number (the
// album's 5) leave the old text in place.
TEST(WriteMetadata, EmptyTextIsWrittenAndNullLeavesTheField) {
  struct Case {
    const char* fixture;
    bool keeps_empty_values;  // TagLib's Vorbis comments and APE tags cannot hold an empty value
  };
  for (const Case& c : {Case{"tagged.mp3", true}, Case{"tagged.m4b", true},
                        Case{"tagged.flac", false}, Case{"tagged.ape", false}}) {
    Workspace work;
    // Comparing with a std::string compares the characters; two const char pointers would be
    // compared by address. The m4b case runs on tail.m4b but keeps its own name in messages.
    const fs::path file =
        work.copy(c.fixture == std::string("tagged.m4b") ? "tail.m4b" : c.fixture);
    const auto outcome = write_metadata({{"file_path", path_text(file)},
                                         {"title", ""},
                                         {"artist", nullptr},
                                         {"album", 5},
                                         {"genre", ""}});
    ASSERT_EQ(outcome.result, kSuccess) << c.fixture;
    const Json metadata =
        testing::call_plugin("extract_metadata",
                             Json{{"file_path", path_text(file)}, {"extract_cover", false}})
            .json();
    EXPECT_EQ(metadata.value("artist", ""), "Old Artist") << c.fixture;
    if (c.keeps_empty_values) {
      // The default "?" tells an empty title from a missing one; with "" as default a missing
      // title would pass.
      EXPECT_EQ(metadata.value("title", "?"), "") << c.fixture;
    }
    const auto tags = testing::mutagen_tags(file);
    if (!tags) continue;  // mutagen cannot run here (Windows under Wine)
    EXPECT_EQ((*tags)["artist"], Json::array({"Old Artist"})) << c.fixture;
    EXPECT_EQ((*tags)["album"], Json::array({"Old Album"})) << c.fixture;
    if (c.keeps_empty_values) {
      EXPECT_EQ((*tags)["title"], Json::array({""})) << c.fixture;
    } else {
      // Where an empty value cannot be held, the field must be gone, not left with its old text.
      EXPECT_FALSE(tags->contains("title")) << c.fixture;
    }
  }
}

TEST(WriteMetadata, OnlyAPathStillOpensReadsAndSaves) {
  for (const char* fixture : {"bare.mp3", "tagged.ogg", "tagged.m4a"}) {
    Workspace work;
    const fs::path file = work.copy(fixture);
    const auto outcome = write_metadata({{"file_path", path_text(file)}});
    EXPECT_EQ(outcome.result, kSuccess) << fixture;
  }
  // The second part looks at the log of a file without a tag: even with no field to set, the
  // method creates a tag before it saves.
  Workspace work;
  const fs::path file = work.copy("bare.mp3");
  const auto outcome = write_metadata({{"file_path", path_text(file)}});
  // Searched for in the whole log, since this test does not fix the line's position.
  EXPECT_NE(std::find(outcome.log.begin(), outcome.log.end(),
                      "[quillmoor] Creating new tag of type: Id3v2"),
            outcome.log.end());
}

// Pins the text, the order and the number of the log lines, so a new or reworded message in the
// method has to be entered here too.
TEST(WriteMetadata, TheLogOfATypicalRequest) {
  Workspace work;
  const fs::path file = work.copy("tagged.mp3");
  const fs::path cover = work.copy("opaque.webp", "cover.webp");
  // The fragment after # belongs to the request and not to the file name: the log repeats it, yet
  // the cover is found and set.
  const std::string cover_text = path_text(cover) + "#referer=https://example.org/";
  const Json params = {{"file_path", path_text(file)},
                       {"title", "T"},
                       {"artist", "A"},
                       {"album", "B"},
                       {"genre", "G"},
                       {"description", "D"},
                       {"cover_path", cover_text},
                       {"ignored", {1, 2}}};
  const auto outcome = write_metadata(params);
  ASSERT_EQ(outcome.result, kSuccess);
  // Has to be an ASSERT, as the loop below indexes the log up to the length of the expected list.
  ASSERT_EQ(outcome.log.size(), 12u);
  const std::vector<std::string> expected = {
      "[quillmoor] Writing metadata to: " + path_text(file),
      "[quillmoor] Params: " + to_json_text(params),
      "[quillmoor] Setting title: T",
      "[quillmoor] Setting artist: A",
      "[quillmoor] Setting album: B",
      "[quillmoor] Setting genre: G",
      "[quillmoor] Setting comment/description",
      "[quillmoor] Processing cover: " + cover_text,
      "[quillmoor] Converting image to JPEG for compatibility",
      "",  // the size of the converted cover
      "[quillmoor] Cover set successfully",
      "[quillmoor] Metadata saved successfully"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // An empty entry is matched by its prefix, because the size at the end depends on the encoder.
    // rfind with position 0 finds the text at the start or not at all.
    if (expected[i].empty()) {
      EXPECT_EQ(outcome.log[i].rfind("[quillmoor] Conversion successful, size: ", 0), 0u);
    } else {
      EXPECT_EQ(outcome.log[i], expected[i]);
    }
  }
}

// Every failure of the method leaves the file exactly as it was.
struct FailureCase {
  const char* name;
  const char* fixture;
  // Parameters beyond the path and the title, which the test fills in itself.
  Json extra;
  // Only the start is compared, so the detail that follows it may vary.
  const char* error_prefix;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

// The title is a real change, so a save that went ahead by mistake would alter the bytes and be
// noticed.
TEST_P(FailureTest, LeavesTheFileByteIdentical) {
  const FailureCase& c = GetParam();
  Workspace work;
  const fs::path file = work.copy(c.fixture);
  Json params = c.extra;
  params["file_path"] = path_text(file);
  params["title"] = "Never saved";
  // The table can only say that there is a cover, since the folder's path is known at run time. A
  // folder exists but cannot be read as a file, so it stops the save, whereas a missing cover does
  // not.
  if (params.contains("cover_path")) params["cover_path"] = path_text(work.folder);
  const std::string before = read_file_bytes(file);
  const auto outcome = write_metadata(params);
  ASSERT_TRUE(outcome.result.contains("error")) << outcome.result.dump();
  EXPECT_EQ(outcome.result["error"].get<std::string>().rfind(c.error_prefix, 0), 0u)
      << outcome.result["error"];
  EXPECT_EQ(read_file_bytes(file), before);
  // One entry, the fixture's copy: a failure must not leave a temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(work.folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FailureTest,
    ::testing::Values(FailureCase{"wma", "voice.wma", Json::object(),
                                  "Failed to read file (even without tags): "},
                      FailureCase{"m4r", "ringtone.m4r", Json::object(), "Failed to get tag"},
                      FailureCase{"speex", "voice.spx", Json::object(), "Failed to get tag"},
                      FailureCase{"cover_folder", "tagged.mp3", Json({{"cover_path", "folder"}}),
                                  "Failed to open cover file: "}));

// The line about the new tag must be the last one, so the error is in the answer but not in the
// log.
TEST(WriteMetadata, TheContainerThatCannotHoldTheTagIsLogged) {
  Workspace work;
  const fs::path file = work.copy("ringtone.m4r");
  const auto outcome = write_metadata({{"file_path", path_text(file)}});
  EXPECT_EQ(outcome.result, Json({{"error", "Failed to get tag"}}));
  EXPECT_EQ(outcome.log.back(), "[quillmoor] Creating new tag of type: Id3v2");
}

// Four lines in all: two come before the first attempt to read, then its failure and the retry are
// logged. When the retry fails as well, no further line is added.
TEST(WriteMetadata, AnUnsupportedContainerTakesTheRetry) {
  Workspace work;
  const fs::path file = work.copy("voice.wma");
  const auto outcome = write_metadata({{"file_path", path_text(file)}});
  ASSERT_EQ(outcome.log.size(), 4u);
  EXPECT_EQ(outcome.log[2].rfind("[quillmoor] Failed to read file tags with Relaxed mode: ", 0),
            0u);
  EXPECT_EQ(outcome.log[3], "[quillmoor] Attempting to read without tags...");
}

// An MP4 whose chunk-offset table claims more entries than it holds would keep TagLib busy for
// minutes; it is refused before TagLib touches it.
TEST(WriteMetadata, RefusesAnMp4WithAnImpossibleOffsetTable) {
  Workspace work;
  const fs::path file = work.folder / "book.m4b";
  std::string bytes = write_fixture_bytes("faststart.m4b");
  const auto at = bytes.find("stco");
  ASSERT_NE(at, std::string::npos);
  // at points to the box type. Four bytes of version and flags follow it, so the entry count
  // starts at at + 8; it becomes 0x7fffffff, or 2147483647 entries, while the file keeps its
  // length.
  bytes.replace(at + 8, 4, "\x7f\xff\xff\xff");
  testing::write_file_bytes(file, bytes);
  const auto outcome = write_metadata({{"file_path", path_text(file)}, {"title", "x"}});
  ASSERT_TRUE(outcome.result.contains("error"));
  // The message has to name the box, which shows that this check refused the file and not some
  // later parse error.
  EXPECT_NE(outcome.result["error"].get<std::string>().find("stco"), std::string::npos);
  EXPECT_EQ(read_file_bytes(file), bytes);
}

// A download cut short in its audio keeps what it has: a title that moves the audio is saved, and
// the partial audio moves whole behind the grown tag.
TEST(WriteMetadata, ACutOffDownloadStillSaves) {
  Workspace work;
  const fs::path file = work.folder / "book.m4b";
  const std::string whole = write_fixture_bytes("faststart.m4b");
  // Keeps 2000 bytes from the box type on, that is the four letters and 1996 bytes of audio, while
  // the size in front of them still claims the whole box. The moov lies before it and stays
  // complete.
  const std::string cut = whole.substr(0, whole.find("mdat") + 2000);
  testing::write_file_bytes(file, cut);
  // Long enough to outgrow the room in front of the audio; the larger file checked below confirms
  // it.
  const std::string title(20000, 't');
  ASSERT_EQ(write_metadata({{"file_path", path_text(file)}, {"title", title}}).result, kSuccess);
  const std::string saved = read_file_bytes(file);
  EXPECT_GT(saved.size(), cut.size());
  // Runs to the end of both files, so the audio must be unchanged and nothing may follow it.
  EXPECT_EQ(saved.substr(saved.find("mdat")), cut.substr(cut.find("mdat")));
  const Json metadata =
      testing::call_plugin("extract_metadata",
                           Json{{"file_path", path_text(file)}, {"extract_cover", false}})
          .json();
  EXPECT_EQ(metadata.value("title", ""), title);
}

// An MP4 whose tag is damaged (an ilst that runs past its meta, or too small for its items)
// cannot be parsed with its tag; the retry shows TagLib the udta that holds it as a free box of
// the same size, so the fresh tag is written and every other byte stays as it was.
TEST(WriteMetadata, ReplacesADamagedMp4Tag) {
  // Reads a big-endian box size: 00 00 01 2c gives 300. The cast to unsigned char matters where
  // char is signed, as a byte from 0x80 up would otherwise turn into a huge number.
  const auto be32 = [](const std::string& b, std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(b[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(b[at + 3])};
  };
  for (const bool too_large : {true, false}) {
    SCOPED_TRACE(too_large ? "too large" : "too small");
    Workspace work;
    const fs::path file = work.folder / "book.m4a";
    std::string bytes = write_fixture_bytes("tagged.m4a");  // its moov comes last
    // find gives the position of the type, and the box starts four bytes earlier, at its size.
    // Searching backwards for the moov avoids a chance match in the audio, and each inner search
    // starts at its parent.
    const std::size_t moov = bytes.rfind("moov") - 4;
    const std::size_t udta = bytes.find("udta", moov) - 4;
    const std::size_t ilst = bytes.find("ilst", udta) - 4;
    // 1000 more than the true size runs past the enclosing meta; 12 leaves four bytes after the
    // box's eight-byte header, too few for an item.
    const std::uint32_t size = too_large ? be32(bytes, ilst) + 1000 : 12;
    // Four bytes, highest first, replace four, so later offsets stay valid; 12 is written as 00 00
    // 00 0c.
    bytes.replace(ilst, 4, std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)});
    testing::write_file_bytes(file, bytes);

    const auto outcome = write_metadata({{"file_path", path_text(file)}, {"title", "New Title"}});
    ASSERT_EQ(outcome.result, kSuccess);
    // Proves that the save went through the retry and that the damage did stop the first attempt.
    EXPECT_NE(std::find(outcome.log.begin(), outcome.log.end(),
                        "[quillmoor] Attempting to read without tags..."),
              outcome.log.end());
    const Json metadata = testing::call_plugin("extract_metadata", Json{{"file_path", path_text(file)},
                                                                        {"extract_cover", false}})
                              .json();
    EXPECT_EQ(metadata.value("title", ""), "New Title");

    // Before the moov nothing moved; its old content follows the new tag, the udta a free box.
    const std::string saved = read_file_bytes(file);
    // Starts after the moov's size and type, because the size changes when the new tag is added.
    std::string old_content = bytes.substr(moov + 8);
    // udta + 4 is the position of the type in the file, and subtracting moov + 8 makes it one in
    // old_content: with moov at 1000 and udta at 5000 it is 5004 - 1008 = 3996.
    old_content.replace(udta + 4 - moov - 8, 4, "free");
    EXPECT_TRUE(saved.compare(0, moov, bytes, 0, moov) == 0);
    // Guards the subtraction below, which would wrap around for a shorter file.
    ASSERT_GT(saved.size(), old_content.size());
    EXPECT_TRUE(saved.compare(saved.size() - old_content.size(), old_content.size(), old_content) == 0);
    if (const auto md5 = testing::audio_md5(file)) {
      // The reference is the undamaged fixture; the test changed only a size in the tag, so the
      // audio must still decode the same.
      EXPECT_EQ(md5, testing::audio_md5(testing::write_fixture("tagged.m4a")));
    }
  }
}

// The tag pictures each cover path keeps (the checked construction replaces the standard types
// but 17; the unchecked fallback only the front cover), and the conversions, as our reader sees
// them. (MP4 covers carry no type: writing and reading both treat them as type 0.)
TEST(WriteMetadata, CoverRulesThroughTheMethod) {
  struct Case {
    const char* fixture;
    const char* cover;
    const char* cover_name;
    std::vector<std::uint32_t> types;
    const char* front_head;
    MimeKind front_kind;
  };
  // With the MP3, cover.png replaces type 4 while c.svg, which takes the fallback, leaves it. In
  // the last M4A case the old cover reads as type 0, not as a front cover, so it stays beside the
  // new one and gives {0, 0}.
  for (const Case& c : std::vector<Case>{
           {"tagged.mp3", "cover.png", "c.png", {17, 30, 3}, "\x89PNG", MimeKind::png},
           {"tagged.mp3", "c.svg", "c.svg", {4, 17, 30, 3}, "<svg", MimeKind::other},
           {"tagged.flac", "opaque.webp", "c.webp", {17, 30, 3}, "\xff\xd8\xff", MimeKind::jpeg},
           {"tagged.ogg", "tiny.png", "t.png", {4, 17, 30, 3}, "\x89PNG", MimeKind::png},
           {"tagged.m4a", "cover.gif", "c.gif", {0}, "GIF8", MimeKind::gif},
           {"tagged.m4a", "cover.bmp", "c.bmp", {0}, "BM", MimeKind::bmp},
           {"tagged.m4a", "c.svg", "c.svg", {0, 0}, "<svg", MimeKind::none}}) {
    Workspace work;
    const fs::path file = work.copy(c.fixture);
    const fs::path cover = work.copy(c.cover, c.cover_name);
    const auto outcome =
        write_metadata({{"file_path", path_text(file)}, {"cover_path", path_text(cover)}});
    ASSERT_EQ(outcome.result, kSuccess) << c.fixture << " " << c.cover;
    const auto reread = TagFile::open(path_text(file));
    ASSERT_TRUE(reread && reread->primary_tag()) << c.fixture;
    std::vector<std::uint32_t> types;
    for (const Picture& p : reread->primary_tag()->pictures()) types.push_back(p.picture_type);
    EXPECT_EQ(types, c.types) << c.fixture << " " << c.cover;
    const Picture front = reread->primary_tag()->pictures().back();
    // Compares as many bytes as the expected signature has, which shows whether the cover was
    // stored as given or converted: the WebP must begin like a JPEG.
    EXPECT_EQ(front.data.substr(0, std::string(c.front_head).size()), c.front_head)
        << c.fixture << " " << c.cover;
    EXPECT_EQ(front.mime_kind, c.front_kind) << c.fixture << " " << c.cover;
  }
}

TEST(WriteMetadata, AMissingCoverStillSavesTheText) {
  Workspace work;
  const fs::path file = work.copy("tagged.mp3");
  // The log must repeat the path with its fragment, as the request had it.
  const std::string cover = path_text(work.folder / "none.jpg") + "#referer=x";
  const auto outcome =
      write_metadata({{"file_path", path_text(file)}, {"title", "Saved"}, {"cover_path", cover}});
  ASSERT_EQ(outcome.result, kSuccess);
  EXPECT_NE(std::find(outcome.log.begin(), outcome.log.end(),
                      "[quillmoor] Cover file does not exist: " + cover),
            outcome.log.end());
  if (const auto tags = testing::mutagen_tags(file)) {
    EXPECT_EQ((*tags)["title"], Json::array({"Saved"}));
    // The pictures of types 4, 17 and 30 that the fixture came with; a cover that is not there
    // must not cost the old ones.
    EXPECT_EQ((*tags)["pictures"].size(), 3u);
  }
}

// A file the user may not write is not replaced, although its folder would allow that, nor written
// in place; the answer says why.
TEST(WriteMetadata, LeavesAReadOnlyFileAlone) {
  // A small and a large text, aimed at the two ways of saving named above; both must be refused
  // with the same message.
  for (const std::size_t description : {std::size_t{10}, std::size_t{100000}}) {
    Workspace work;
    const fs::path file = work.copy("tight.mp3");
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Opened for appending, so the probe does not empty the file when it succeeds. It does succeed
    // for a user such as root, whom permission bits do not stop, and then there is nothing to
    // test.
    if (std::ofstream(file, std::ios::binary | std::ios::app)) {
      GTEST_SKIP() << "this user may write read-only files";
    }
    const std::string before = read_file_bytes(file);
    const auto outcome = write_metadata(
        {{"file_path", path_text(file)}, {"description", std::string(description, 'd')}});
    ASSERT_TRUE(outcome.result.contains("error")) << description;
    EXPECT_EQ(outcome.result["error"].get<std::string>().rfind(
                  "Failed to save tags: the file is read-only: ", 0),
              0u)
        << outcome.result["error"];
    EXPECT_EQ(read_file_bytes(file), before);
    // Gives the write permission back, since Windows does not delete a read-only file and the
    // folder has to be removable.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  }
}

// Damaged input never crashes or hangs the host, and a failed save changes nothing.
TEST(WriteMetadata, DamagedFilesFailCleanlyOrSave) {
  for (const char* fixture :
       {"tagged.mp3", "tight.mp3", "stream.aac", "tagged.wav", "tagged.aiff", "tagged.m4a",
        "faststart.m4b", "tagged.flac", "tagged.ogg", "tagged.opus", "tagged.ape"}) {
    const std::string original = write_fixture_bytes(fixture);
    // A file of 30000 bytes would be cut to 100, 10000 and 20000: inside its first structures, and
    // at one and two thirds.
    std::vector<std::string> variants = {original.substr(0, 100),
                                         original.substr(0, original.size() / 3),
                                         original.substr(0, original.size() * 2 / 3)};
    for (std::size_t step : {7u, 61u, 997u}) {
      std::string flipped = original;
      // Starts half a step in: step 7 changes bytes 3, 10, 17 and so on, step 997 bytes 498, 1495
      // and on. XOR with a value other than zero changes every byte it touches.
      for (std::size_t i = step / 2; i < flipped.size(); i += step)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
      variants.push_back(flipped);
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      Workspace work;
      // Keeps the fixture's extension, so the damaged bytes arrive under the name of their own
      // format.
      const fs::path file = work.folder / ("damaged." + extension_of(fixture));
      testing::write_file_bytes(file, variants[v]);
      const auto outcome = write_metadata({{"file_path", path_text(file)}, {"title", "Damaged"}});
      // Either outcome is accepted, as some damage leaves a file that can be saved; an error,
      // though, obliges the method to have left the bytes alone.
      if (outcome.result.contains("error")) {
        EXPECT_EQ(read_file_bytes(file), variants[v]) << fixture << " variant " << v;
      }
      // Holds after success and failure alike: no temporary file may remain.
      EXPECT_EQ(std::distance(fs::directory_iterator(work.folder), fs::directory_iterator()), 1)
          << fixture << " variant " << v;
    }
  }
}

}  // namespace
}  // namespace quillmoor
