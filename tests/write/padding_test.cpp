// Saves of books tagged with the padding other taggers leave (tests/fixtures/write_set.py,
// make_padded): an edit that fits in the old tag and its padding is written into the file itself
// (a hard link to it sees the new tag) and touches no byte of the audio; one that outgrows it is
// laid out anew with 1024 bytes of padding; a write that changes no value writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "fixtures.h"
#include "packed_bytes.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_metadata;

const Json kSuccess = {{"status", "success"}};

// A copy of a fixture with a hard link beside it: the link keeps seeing the file while it is
// written in place and keeps the old bytes when the file is replaced.
struct LinkedCopy {
  TempDir dir;
  fs::path file, link;
  std::string original;

  explicit LinkedCopy(const std::string& fixture) {
    const std::string name = fs::path(fixture).filename().string();
    file = dir.path() / name;
    link = dir.path() / ("link-" + name);
    fs::copy_file(testing::write_fixture(fixture), file);
    fs::create_hard_link(file, link);
    original = read_file_bytes(file);
  }
  bool replaced() const { return read_file_bytes(link) != read_file_bytes(file); }
};

// Where the audio of a padded book lies, as the fixture script found it.
std::pair<std::size_t, std::size_t> audio_range(const std::string& name) {
  const Json ranges = Json::parse(testing::write_fixture_bytes("padded.json"));
  return {ranges.at(name).at(0).get<std::size_t>(), ranges.at(name).at(1).get<std::size_t>()};
}

// The length of the PADDING block that ends a FLAC file's metadata, or -1.
long long flac_final_padding(const std::string& bytes) {
  const std::size_t last = testing::last_flac_block(bytes);
  if (last == std::string::npos || (bytes[last] & 0x7f) != 1) return -1;
  return testing::read_be32(bytes, last) & 0xffffff;
}

class PaddedBook : public ::testing::TestWithParam<const char*> {};

TEST_P(PaddedBook, AnEditThatFitsStaysInPlaceAndOneThatGrowsMovesTheAudioOnly) {
  const std::string name = GetParam();
  LinkedCopy book("padded/" + name);
  const auto [audio_start, audio_end] = audio_range(name);
  const auto md5_before = testing::audio_md5(book.file);

  ASSERT_EQ(write_metadata({{"file_path", path_text(book.file)},
                            {"title", "Short"},
                            {"artist", "A Narrator Of Some Length"}})
                .result,
            kSuccess);
  const std::string edited = read_file_bytes(book.file);
  EXPECT_FALSE(book.replaced()) << "the file was replaced rather than written in place";
  ASSERT_EQ(edited.size(), book.original.size());
  EXPECT_NE(edited, book.original);
  EXPECT_TRUE(edited.compare(audio_start, audio_end - audio_start, book.original, audio_start,
                             audio_end - audio_start) == 0)
      << "an edit in place touched the audio";
  if (md5_before) {  // ffmpeg also checks the Ogg pages' checksums
    EXPECT_EQ(testing::audio_md5(book.file), md5_before);
  }
  const Json metadata =
      testing::call_plugin("extract_metadata",
                           Json{{"file_path", path_text(book.file)}, {"extract_cover", false}})
          .json();
  EXPECT_EQ(metadata.value("title", ""), "Short") << metadata.dump();
  if (const auto tags = testing::mutagen_tags(book.file)) {
    EXPECT_EQ((*tags)["title"], Json::array({"Short"}));
    EXPECT_EQ((*tags)["artist"], Json::array({"A Narrator Of Some Length"}));
    EXPECT_EQ((*tags)["album"], Json::array({"Old Album"}));
  }

  // Past the padding, the tag is laid out anew and the audio moves, unchanged.
  const std::string long_title(40000, 't');
  ASSERT_EQ(write_metadata({{"file_path", path_text(book.file)}, {"title", long_title}}).result,
            kSuccess);
  const std::string grown = read_file_bytes(book.file);
  EXPECT_TRUE(book.replaced());
  EXPECT_EQ(read_file_bytes(book.link), edited);
  EXPECT_GT(grown.size(), edited.size());
  if (name.ends_with(".flac")) {
    EXPECT_EQ(flac_final_padding(grown), 1024);
  }
  if (md5_before) {
    EXPECT_EQ(testing::audio_md5(book.file), md5_before);
  }
  if (const auto tags = testing::mutagen_tags(book.file)) {
    EXPECT_EQ((*tags)["title"], Json::array({long_title}));
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, PaddedBook,
                         ::testing::Values("book.flac", "book.mp3", "book.ogg", "book.opus",
                                           "book.m4a", "book.wav", "book.aiff"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

// Writes that change no value: a cover that does not exist, a title set to the one the file
// holds. The file is not opened for writing at all (its modification time stays).
TEST(UnchangedValues, WriteNothing) {
  using Params = Json (*)(const fs::path&);
  const Params missing_cover = [](const fs::path& file) {
    return Json{{"file_path", path_text(file)},
                {"cover_path", path_text(file.parent_path() / "no cover.jpg")}};
  };
  const Params same_title = [](const fs::path& file) {
    return Json{{"file_path", path_text(file)}, {"title", "Old Title"}};
  };
  for (const char* fixture :
       {"padded/book.flac", "padded/book.mp3", "padded/book.ogg", "padded/book.opus",
        "padded/book.m4a", "padded/book.wav", "padded/book.aiff", "tagged.flac", "tagged.mp3",
        "tagged.ogg", "tagged.opus", "tagged.m4a", "tagged.ape", "tagged.wav", "tagged.aiff"}) {
    for (const auto& params : {missing_cover, same_title}) {
      LinkedCopy book(fixture);
      // Set long ago, so that a write shows on any clock; read back as the file system keeps it
      // (Wine keeps the copied fixture's own time).
      fs::last_write_time(book.file,
                          fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
      const auto long_ago = fs::last_write_time(book.file);
      ASSERT_EQ(write_metadata(params(book.file)).result, kSuccess) << fixture;
      EXPECT_EQ(read_file_bytes(book.file), book.original) << fixture;
      EXPECT_FALSE(book.replaced()) << fixture;
      EXPECT_EQ(fs::last_write_time(book.file), long_ago) << fixture << ": the file was written";
    }
  }
}

}  // namespace
}  // namespace quillmoor
