// Containers as other writers, cut downloads and interrupted recordings lay them out
// (tests/fixtures/container_layouts.py): our reader times the audio actually there and reads the
// tags, and a save gives mutagen the new fields and keeps every other item and the decoded audio
// (ffmpeg, ffprobe and mutagen are not run where they cannot run: Windows under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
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

const Json kSuccess = {{"status", "success"}};

// What a save does with the file's old tag.
enum class OldTag {
  kept,     // its other items and pictures stay
  none,     // the file has none; other tag types (RIFF INFO) stay
  dropped,  // unreadable: the second read starts a fresh one
};

struct Layout {
  const char* name;  // in the write set's layouts/
  const char* what;
  bool tagged;  // the reader gives the script's fields
  OldTag old_tag;
  bool chained;  // the streams after the first stay byte for byte
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

const Layout kLayouts[] = {
    {"empty_reserved_block.flac", "an empty block of a reserved type is kept", true, OldTag::kept,
     false},
    {"damaged_comment.flac", "the audio is read, the damaged comment is not", false,
     OldTag::dropped, false},
    {"comment_page_audio.ogg", "the comment's page ends audio packets: its granule stays", true,
     OldTag::kept, false},
    {"setup_across_pages.ogg",
     "the comment's last page starts the setup header: laid out anew, the setup header starts a "
     "page that ends no packet",
     true, OldTag::kept, false},
    {"chained.ogg", "three Vorbis streams, timed together, the first one's tags", true,
     OldTag::kept, true},
    {"chained.opus", "two Opus streams", true, OldTag::kept, true},
    {"chained_unended.ogg", "the first stream lacks its end: the next keeps its page numbers", true,
     OldTag::kept, true},
    {"cut_download.mp3", "the Xing header claims a minute: the frames there are counted", true,
     OldTag::kept, false},
    {"pipe.wav", "sizes 0xFFFFFFFF: the data chunk gets the size of the audio there", false,
     OldTag::none, false},
    {"zero_size_data.wav", "data size 0: the same", false, OldTag::none, false},
    {"empty_recording.wav", "data size 0, no audio after it: the data chunk still ends the file",
     false, OldTag::none, false},
    {"interrupted.wav", "cut short: the same, the ID3 chunk ahead of the data read", true,
     OldTag::kept, false},
};

constexpr std::pair<ItemKey, const char*> kScriptFields[] = {
    {ItemKey::track_title, "Layout Title"},
    {ItemKey::track_artist, "Layout Artist"},
    {ItemKey::album_title, "Layout Album"},
    {ItemKey::genre, "Layout Genre"},
    {ItemKey::comment, "Layout comment"}};

// The length of the audio the file holds, as ffmpeg decodes it (layouts.json).
double decoded_seconds(const std::string& name) {
  static const Json lengths = Json::parse(testing::write_fixture_bytes("layouts/layouts.json"));
  return lengths.at(name).get<double>();
}

void expect_duration(const fs::path& file, double expected) {
  const auto read = TagFile::open(path_text(file));
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->duration(), expected, std::max(0.05, expected * 0.005));
}

struct OggPage {
  std::size_t offset = 0;
  std::uint32_t serial = 0;
  std::int64_t granule = 0;
};

// The pages of an Ogg file, one after another.
std::vector<OggPage> ogg_pages(const std::string& bytes) {
  const auto number = [&](std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  std::vector<OggPage> pages;
  for (std::size_t at = 0; at + 27 <= bytes.size();) {
    pages.push_back({at, static_cast<std::uint32_t>(number(at + 14, 4)),
                     static_cast<std::int64_t>(number(at + 6, 8))});
    const auto count = static_cast<unsigned char>(bytes[at + 26]);
    std::size_t size = 27 + count;
    for (std::size_t i = 0; i < count; ++i) size += static_cast<unsigned char>(bytes[at + 27 + i]);
    at += size;
  }
  return pages;
}

// The bytes from the first page of another stream than the first page's on.
std::string after_first_stream(const std::string& bytes) {
  const auto pages = ogg_pages(bytes);
  for (const OggPage& page : pages) {
    if (page.serial != pages.front().serial) return bytes.substr(page.offset);
  }
  return {};
}

class ContainerLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(ContainerLayoutTest, ReadsTheAudioThereAndTheTags) {
  const Layout& c = GetParam();
  SCOPED_TRACE(c.what);
  const fs::path file = testing::write_fixture(std::string("layouts/") + c.name);
  expect_duration(file, decoded_seconds(c.name));
  const auto read = TagFile::open(path_text(file));
  ASSERT_TRUE(read);
  const Tag* tag = read->primary_tag();
  for (const auto& [key, text] : kScriptFields) {
    const auto found = tag ? tag->first_text(key) : std::nullopt;
    EXPECT_EQ(found, c.tagged ? std::optional<std::string>(text) : std::nullopt);
  }
}

// Then a cover of the usual size, which lays the tag out anew, moving the audio after it.
TEST_P(ContainerLayoutTest, SavesGiveTheNewFieldsAndKeepTheRest) {
  const Layout& c = GetParam();
  SCOPED_TRACE(c.what);
  const testing::TempDir dir;
  const fs::path original = testing::write_fixture(std::string("layouts/") + c.name);
  const fs::path file = dir.path() / c.name;
  fs::copy_file(original, file);
  const auto md5_before = testing::audio_md5(file);
  const auto mutagen_before =
      c.old_tag == OldTag::kept ? testing::mutagen_tags(file) : std::nullopt;
  const auto probe_before = testing::ffprobe_tags(file);
  const auto expect_audio_kept = [&] {
    expect_duration(file, decoded_seconds(c.name));
    if (c.chained) {
      const std::string rest = after_first_stream(read_file_bytes(original));
      ASSERT_FALSE(rest.empty());
      EXPECT_TRUE(after_first_stream(read_file_bytes(file)) == rest)
          << "the streams after the first changed";
    }
    if (md5_before) {
      EXPECT_EQ(testing::audio_md5(file), md5_before) << "the decoded audio changed";
    }
  };

  const auto fields = testing::write_metadata({{"file_path", path_text(file)},
                                               {"title", "New Title"},
                                               {"artist", "New Artist"},
                                               {"album", "New Album"},
                                               {"genre", "Audiobook"},
                                               {"description", "New synopsis"}});
  ASSERT_EQ(fields.result, kSuccess);
  const bool read_again = std::any_of(fields.log.begin(), fields.log.end(), [](const auto& line) {
    return line.find("Attempting to read without tags") != std::string::npos;
  });
  EXPECT_EQ(read_again, c.old_tag == OldTag::dropped);
  expect_audio_kept();
  {
    const auto reread = TagFile::open(path_text(file));  // closed before the next save
    ASSERT_TRUE(reread && reread->primary_tag());
    EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_title), "New Title");
  }
  if (const auto saved = testing::mutagen_tags(file)) {
    EXPECT_EQ((*saved)["title"], Json::array({"New Title"}));
    EXPECT_EQ((*saved)["artist"], Json::array({"New Artist"}));
    EXPECT_EQ((*saved)["comment"], Json::array({"New synopsis"}));
    if (c.old_tag == OldTag::kept) {
      ASSERT_TRUE(mutagen_before);
      for (const char* field : {"keep", "pictures"}) {
        EXPECT_EQ(saved->value(field, Json()), mutagen_before->value(field, Json())) << field;
      }
    }
  }
  // What ffprobe reads beside the fields written (RIFF INFO, the encoder, KEEP) stays.
  if (probe_before && c.old_tag != OldTag::dropped) {
    auto others = [](Json tags) {
      for (const char* field : {"title", "artist", "album", "genre", "comment", "description"})
        tags.erase(field);
      return tags;
    };
    EXPECT_EQ(others(*testing::ffprobe_tags(file)), others(*probe_before));
  }

  const fs::path cover = testing::write_fixture("cover-200k.jpg");
  ASSERT_EQ(
      testing::write_metadata({{"file_path", path_text(file)}, {"cover_path", path_text(cover)}})
          .result,
      kSuccess);
  expect_audio_kept();
  const auto covered = TagFile::open(path_text(file));
  ASSERT_TRUE(covered && covered->primary_tag());
  const auto pictures = covered->primary_tag()->pictures();
  ASSERT_FALSE(pictures.empty());
  EXPECT_TRUE(pictures.back().data == read_file_bytes(cover));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContainerLayoutTest, ::testing::ValuesIn(kLayouts));

// The granule positions of the pages that end audio packets, in order.
std::vector<std::int64_t> audio_granules(const std::string& bytes) {
  std::vector<std::int64_t> granules;
  for (const OggPage& page : ogg_pages(bytes)) {
    if (page.granule > 0) granules.push_back(page.granule);
  }
  return granules;
}

// The comment grows on the page it shares with audio: laid out anew on one page (a longer title)
// and on pages of its own (a cover), the page that ends those audio packets keeps their granule.
TEST(CommentPageAudio, KeepsTheGranuleOfTheAudioOnTheCommentPage) {
  const fs::path original = testing::write_fixture("layouts/comment_page_audio.ogg");
  const auto granules = audio_granules(read_file_bytes(original));
  for (const Json& request :
       {Json{{"title", std::string(4000, 'T')}},
        Json{{"cover_path", path_text(testing::write_fixture("cover-200k.jpg"))}}}) {
    SCOPED_TRACE(request.dump().substr(0, 40));
    const testing::TempDir dir;
    const fs::path file = dir.path() / "comment_page_audio.ogg";
    fs::copy_file(original, file);
    Json params = request;
    params["file_path"] = path_text(file);
    ASSERT_EQ(testing::write_metadata(params).result, kSuccess);
    const std::string saved = read_file_bytes(file);
    EXPECT_GT(saved.size(), read_file_bytes(original).size());
    EXPECT_EQ(audio_granules(saved), granules);
  }
}

}  // namespace
}  // namespace quillmoor
