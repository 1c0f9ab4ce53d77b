// extract_metadata through the boundary: parameters, the format, the fields of every fixture,
// the repair of mis-decoded text, the description step and the tag-picture cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::copy_fixture;
using testing::path_text;
using testing::TempDir;

// Sends one request and returns the parsed answer. A failed call is recorded with its text but
// does not stop the test, because ASSERT needs a void function, and so the parse still follows.
Json extract(const Json& params) {
  const auto result = call_plugin("extract_metadata", params);
  EXPECT_EQ(result.code, 0) << result.text.value_or("(no result)");
  return result.json();
}

// Leaves extract_cover out, which counts as on, so a cover may be written beside the file. Give it
// a copy in a temporary folder, not a shared fixture.
Json extract_file(const std::filesystem::path& path) {
  return extract({{"file_path", path_text(path)}});
}

TEST(ExtractMetadata, FailsOnlyWithoutAFilePathString) {
  for (const char* params : {R"({"file_path":42})", "{}", "null", "[]", R"({"file_path":null})",
                             R"({"path":"a.mp3"})"}) {
    const auto result = call_plugin("extract_metadata", std::string(params));
    EXPECT_EQ(result.code, -1) << params;
    EXPECT_EQ(result.text, R"({"error":"Missing file_path"})") << params;
  }
}

TEST(ExtractMetadata, AMissingFileGivesTheFormatAndAZeroDuration) {
  const TempDir dir;
  const auto result =
      call_plugin("extract_metadata", Json{{"file_path", path_text(dir.path() / "absent.mp3")}});
  EXPECT_EQ(result.code, 0);
  // The exact text pins what a parsed comparison would miss: the order of the keys and a zero
  // written as 0.0.
  EXPECT_EQ(result.text, R"({"duration":0.0,"format":"mp3"})");
  // Covers are on here, so this also shows that nothing is written for a file that is not there.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExtractMetadata, TheFormatIsTheLowerCasedExtensionOfTheLastComponent) {
  // A dot counts only when something stands before it and after it in the last component: ".flac"
  // and "ends." give nothing, while "x/.hidden.ogg" gives "ogg" from its second dot. Both kinds of
  // slash separate components, so the dot in "dir.d\file" belongs to a folder.
  const struct {
    const char* path;
    const char* format;
  } cases[] = {
      {"Book.M4B", "m4b"},
      {"noext", ""},
      {".flac", ""},
      {"ends.", ""},
      {"..", ""},
      {"a.b.OPUS", "opus"},
      {"dir.d/file", ""},
      {"dir.d\\file", ""},
      {"C:\\x\\y.Mp3", "mp3"},
      {"", ""},
      {"a.WMA", "wma"},
      {"x/.hidden.ogg", "ogg"},
  };
  for (const auto& c : cases) {
    const Json metadata = extract({{"file_path", c.path}, {"extract_cover", false}});
    EXPECT_EQ(metadata.at("format"), c.format) << c.path;
  }
}

// Every fixture in a folder of its own: the fields of its primary tag, the comment as the
// description or else the format's description field, its duration, and the cover written from
// its first picture.
TEST(ExtractMetadata, ReadsEveryFixtureFromItsPrimaryTag) {
  for (const Json& entry : testing::fixture_entries()) {
    const std::string name = entry.at("name");
    if (name.rfind("text/", 0) == 0) continue;  // the repair cases below
    SCOPED_TRACE(name);
    const TempDir dir;
    const auto path = copy_fixture(name, dir.path());
    const Json metadata = extract_file(path);

    // extension() keeps the dot, so substr(1) drops it. On a fixture name without an extension
    // substr would throw, so each one listed outside text/ needs one.
    std::string format = path_text(path.extension()).substr(1);
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Json expected = {{"format", format}};
    for (const auto& [field, value] : entry.at("fields").items()) expected[field] = value;
    // Done after the fields are copied, so the comment replaces a description the entry lists as
    // well.
    if (expected.contains("comment")) expected["description"] = expected["comment"];
    const Json& pictures = entry.at("pictures");
    if (!pictures.empty()) {
      const auto cover = dir.path() / ("cover." + entry.at("cover").get<std::string>());
      expected["cover_url"] = path_text(cover);
      EXPECT_TRUE(testing::read_file_bytes(cover) ==
                  testing::read_file_bytes(
                      testing::fixture_path(pictures[0].at("file").get<std::string>())));
    }
    ASSERT_TRUE(metadata.contains("duration"));
    // The extra 1e-12 leaves room for rounding when an entry's tolerance is zero.
    EXPECT_NEAR(metadata.at("duration").get<double>(), entry.at("duration").get<double>(),
                entry.at("tolerance").get<double>() + 1e-12);
    // The duration has been checked within its tolerance and could fail an exact comparison. The
    // rest must match as a whole, so an unexpected key, such as cover_url for a fixture without
    // pictures, fails too.
    Json rest = metadata;
    rest.erase("duration");
    EXPECT_EQ(rest, expected);
  }
}

TEST(ExtractMetadata, RepairsGbkReadAsLatin1AndLeavesOtherTextAlone) {
  // 你好 is C4 E3 BA C3 in GBK, which Latin-1 shows as four accented letters and signs. The last
  // case must stay as it is, since 中 lies beyond U+00FF and so the text cannot be bytes read as
  // Latin-1. In the case before it, the byte FF after the byte-order mark is never valid UTF-8, so
  // that text stays too.
  const struct {
    const char* fixture;
    const char* title;
  } cases[] = {
      {"text/gbk.mp3", "你好"},
      {"text/gbk.flac", "你好"},
      {"text/cafe.mp3", "Café"},
      {"text/bom.mp3", "ok é"},
      {"text/bad_after_bom.mp3", "\u00ef\u00bb\u00bf\u00ff"},
      {"text/mixed.mp3", "\u00c4\u00e3中"},
  };
  for (const auto& c : cases) {
    const Json metadata = extract(
        {{"file_path", path_text(testing::fixture_path(c.fixture))}, {"extract_cover", false}});
    EXPECT_EQ(metadata.value("title", "(none)"), c.title) << c.fixture;
  }
}

// Names and real words in each kind of tag: European ones come back as their tagger wrote them,
// Chinese ones that a tagger stored as their GBK bytes read as Latin-1 come back repaired.
TEST(ExtractMetadata, AnswersWordsAsTheirTaggersMeantThem) {
  const std::vector<Json> entries = testing::answered_entries(true);
  // Without this, an empty list would let the loop, and the test, pass without checking a word.
  ASSERT_FALSE(entries.empty());
  for (const Json& entry : entries) {
    const std::string name = entry.at("name");
    const Json metadata =
        extract({{"file_path", path_text(testing::fixture_path(name))}, {"extract_cover", false}});
    for (const auto& [field, answer] : entry.at("answers").items()) {
      EXPECT_EQ(metadata.value(field, "(none)"), answer) << name << ", " << field;
    }
  }
}

TEST(ExtractMetadata, CleansTheDescriptionAndTakesItsCredits) {
  const Json metadata =
      extract({{"file_path", path_text(testing::fixture_path("text/credits.m4a"))},
               {"extract_cover", false}});
  // Each paragraph becomes a line of the description, while the comment keeps its markup. 作者 marks
  // the author, who becomes album_artist; 演播 marks the narrator, whose name is expected in both
  // narrator and artist.
  EXPECT_EQ(metadata.value("description", ""), "作者：张三\n演播：王五");
  EXPECT_EQ(metadata.value("comment", ""), "<p>作者：张三</p><p>演播：王五</p>");
  EXPECT_EQ(metadata.value("album_artist", ""), "张三");
  EXPECT_EQ(metadata.value("narrator", ""), "王五");
  EXPECT_EQ(metadata.value("artist", ""), "王五");
}

// Only the JSON value false turns cover extraction off.
TEST(ExtractMetadata, OnlyFalseTurnsTheCoverOff) {
  const struct {
    // Held as Json so that values of the wrong type can be sent: the text "false", 0 and null all
    // leave covers on.
    Json flag;
    bool cover;
  } cases[] = {
      {Json(false), false}, {Json(true), true},    {Json("false"), true},
      {Json(0), true},      {Json(nullptr), true},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since a cover.png left by an earlier one would spoil the check
    // that none exists.
    const TempDir dir;
    const auto path = copy_fixture("pictures/png.mp3", dir.path());
    const Json metadata = extract({{"file_path", path_text(path)}, {"extract_cover", c.flag}});
    EXPECT_EQ(metadata.contains("cover_url"), c.cover) << c.flag;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "cover.png"), c.cover) << c.flag;
  }
}

// A cover file already beside the audio file (then the tags' pictures are not read) leaves the
// metadata as it is without one, but for the cover it names; likewise with covers off.
TEST(ExtractMetadata, ACoverBesideTheFileChangesOnlyTheCoverUrl) {
  for (const char* name : {"v23.mp3", "v24.mp3", "both.mp3", "stream.aac", "book.flac", "book.wav",
                           "book.aiff", "book.wv", "book.ape"}) {
    SCOPED_TRACE(name);
    const auto source = testing::write_fixture(std::string("covered/") + name);
    for (const bool covers : {true, false}) {
      const TempDir bare, beside;
      std::filesystem::copy_file(source, bare.path() / name);
      std::filesystem::copy_file(source, beside.path() / name);
      std::filesystem::copy_file(testing::write_fixture("cover.png"), beside.path() / "cover.png");
      Json without =
          extract({{"file_path", path_text(bare.path() / name)}, {"extract_cover", covers}});
      Json with =
          extract({{"file_path", path_text(beside.path() / name)}, {"extract_cover", covers}});
      // Shows that the tags were really read; two equally empty answers would also compare equal
      // below.
      EXPECT_EQ(without.value("title", ""), "Old Title");
      EXPECT_EQ(without.contains("cover_url"), covers);
      EXPECT_EQ(with.value("cover_url", ""), covers ? path_text(beside.path() / "cover.png") : "");
      // The two covers lie in different folders, so their paths can never be equal and are left
      // out.
      without.erase("cover_url");
      with.erase("cover_url");
      EXPECT_EQ(with, without);
    }
  }
}

TEST(ExtractMetadata, ReachesFoldersAndFilesNamedInChineseWithSpaces) {
  const TempDir dir;
  const auto folder = dir.path() / testing::utf8_path("有声 读物 第一部");
  std::filesystem::create_directory(folder);
  const auto path = copy_fixture("中文 目录/有声 书.mp3", folder, "第 1 章 开始.mp3");
  const Json metadata = extract_file(path);
  EXPECT_EQ(metadata.value("title", ""), "有声书 第一章");
  EXPECT_EQ(metadata.value("cover_url", ""), path_text(folder / "cover.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "cover.png"));
}

// Requests for files of one folder at the same time: each succeeds, each names a cover that is
// there and whole, and no temporary file is left.
TEST(ExtractMetadata, ConcurrentRequestsInOneFolderNameWholeCovers) {
  const char* const kFixtures[] = {"tone.mp3", "tone.flac", "tone.m4a", "tone.ogg",
                                   "tone.wv",  "tone.aac",  "tone.wav", "tone.opus"};
  // The bytes of each picture that may win the race for the cover name. A cover cut short or mixed
  // from two writers matches none of them.
  std::set<std::string> pictures;
  for (const char* fixture : kFixtures) {
    const Json& first = testing::fixture_entry(fixture).at("pictures").at(0);
    pictures.insert(
        testing::read_file_bytes(testing::fixture_path(first.at("file").get<std::string>())));
  }
  for (int round = 0; round < 5; ++round) {
    const TempDir dir;
    std::set<std::string> audio_names;
    std::vector<std::string> paths;
    for (const char* fixture : kFixtures) {
      paths.push_back(path_text(copy_fixture(fixture, dir.path())));
      audio_names.insert(fixture);
    }
    // Sized before the threads start and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<Json> results(paths.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // i is copied because the loop goes on changing it; the rest may be captured by reference,
      // since the threads are joined before it goes out of scope.
      threads.emplace_back([&, i] { results[i] = extract({{"file_path", paths[i]}}); });
    }
    for (auto& thread : threads) thread.join();
    for (const Json& metadata : results) {
      EXPECT_EQ(metadata.value("title", ""), "A Tone");
      const std::string cover = metadata.value("cover_url", "");
      ASSERT_FALSE(cover.empty());
      EXPECT_EQ(pictures.count(testing::read_file_bytes(testing::utf8_path(cover))), 1u) << cover;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = path_text(entry.path().filename());
      EXPECT_TRUE(audio_names.count(name) || name == "cover.png" || name == "cover.jpg") << name;
    }
  }
}

}  // namespace
}  // namespace quillmoor
