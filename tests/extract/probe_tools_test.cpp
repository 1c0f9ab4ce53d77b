// The probe stage with Debian's own ffprobe and ffmpeg linked into the plugin folder: files the
// tag reader cannot serve get their fields from ffprobe, and their cover from a picture stream
// that ffmpeg copies out.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::path_text;
using testing::TempDir;

class RealProbe : public ::testing::Test {
 protected:
  RealProbe() {
    testing::reset_settings();
    const auto plugin = root_.path() / "plugin";
    std::filesystem::create_directories(plugin);
    std::filesystem::create_symlink(QUILLMOOR_FFPROBE, plugin / "ffprobe");
    std::filesystem::create_symlink(QUILLMOOR_FFMPEG, plugin / "ffmpeg");
    std::filesystem::create_directories(books());
    call_plugin("initialize", Json{{"plugin_path", path_text(plugin)}});
  }
  ~RealProbe() override { testing::reset_settings(); }

  std::filesystem::path books() const { return root_.path() / "books"; }

  Json extract(const std::string& fixture, bool extract_cover = true) const {
    const auto path = testing::copy_fixture(fixture, books());
    const auto result = call_plugin(
        "extract_metadata", Json{{"file_path", path_text(path)}, {"extract_cover", extract_cover}});
    EXPECT_EQ(result.code, 0);
    return result.json();
  }

 private:
  TempDir root_;
};

// The fields ffprobe gives, and a duration within the fixtures' usual tolerance of one second.
void expect_probe_fields(Json metadata, const Json& expected) {
  ASSERT_TRUE(metadata.at("duration").is_number_float());
  EXPECT_NEAR(metadata.at("duration").get<double>(), 1.0, 0.25);
  metadata.erase("duration");
  EXPECT_EQ(metadata, expected);
}

TEST_F(RealProbe, AWmaFileGetsEverythingButItsFormatFromFfprobe) {
  expect_probe_fields(extract("probe/tone.wma"),
                      {{"format", "wma"}, {"title", "Probe Title"}, {"artist", "Probe Artist"}});
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"tone.wma"});
}

// Containers outside the tag reader's table: the cover is ffmpeg's copy of the attached picture.
TEST_F(RealProbe, APictureStreamBecomesTheCover) {
  const std::string png = testing::read_file_bytes(testing::fixture_path("images/red.png"));
  for (const char* fixture : {"probe/picture.wma", "probe/attachment.mka"}) {
    SCOPED_TRACE(fixture);
    const std::string name = testing::fixture_path(fixture).filename().string();
    const std::string format = name.substr(name.rfind('.') + 1);
    const Json metadata = extract(fixture);
    expect_probe_fields(metadata, {{"format", format},
                                   {"title", "Probe Title"},
                                   {"artist", "Probe Artist"},
                                   {"cover_url", path_text(books() / "cover.png")}});
    EXPECT_TRUE(testing::read_file_bytes(books() / "cover.png") == png);
    EXPECT_EQ(testing::file_names_in(books()), (std::set<std::string>{name, "cover.png"}));
    std::filesystem::remove(books() / "cover.png");
    std::filesystem::remove(books() / name);
  }
}

TEST_F(RealProbe, WithoutExtractCoverThePictureStreamIsLeftAlone) {
  expect_probe_fields(extract("probe/picture.wma", false),
                      {{"format", "wma"}, {"title", "Probe Title"}, {"artist", "Probe Artist"}});
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"picture.wma"});
}

// The tags give a title and no picture: ffprobe runs, the tag's title stays, its zero duration
// and the missing artist are filled.
TEST_F(RealProbe, AnMp3TitleFromTheTagsWinsAndAZeroDurationIsFilled) {
  const Json metadata = extract("probe/wav_inside.mp3");
  EXPECT_EQ(metadata, Json({{"format", "mp3"},
                            {"duration", 1.0},
                            {"title", "Tag Title"},
                            {"artist", "Probe Artist"}}));
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"wav_inside.mp3"});
}

// Names and real words in WMA attributes, which only ffprobe reads, are repaired as tag text is.
TEST_F(RealProbe, AnswersWordsAsTheirTaggersMeantThem) {
  const std::vector<Json> entries = testing::answered_entries(false);
  ASSERT_FALSE(entries.empty());
  for (const Json& entry : entries) {
    const std::string name = entry.at("name");
    const Json metadata = extract(name, false);
    for (const auto& [field, answer] : entry.at("answers").items()) {
      EXPECT_EQ(metadata.value(field, "(none)"), answer) << name << ", " << field;
    }
  }
}

// ffprobe fails on content it cannot read: its exit code is not 0, and nothing changes.
TEST_F(RealProbe, ContentFfprobeCannotReadChangesNothing) {
  testing::write_file_bytes(books() / "noise.wma", std::string(4096, '\x5a'));
  const auto result =
      call_plugin("extract_metadata", Json{{"file_path", path_text(books() / "noise.wma")}});
  EXPECT_EQ(result.text, R"({"duration":0.0,"format":"wma"})");
  const auto missing =
      call_plugin("extract_metadata", Json{{"file_path", path_text(books() / "absent.wma")}});
  EXPECT_EQ(missing.text, R"({"duration":0.0,"format":"wma"})");
  EXPECT_EQ(testing::file_names_in(books()), std::set<std::string>{"noise.wma"});
}

}  // namespace
}  // namespace quillmoor
