// Files whose tags TagLib reads less of than they hold, whatever patch (made by
// tests/fixtures/foreign_files.py): an artist of GBK bytes in a UTF-8 field, which TagLib decodes
// to nothing, in a tag of every kind, an ID3v2 frame that claims more bytes than the tag has
// left, which TagLib does not read at all (also in a WAV's ID3 chunk that follows one too short
// for a tag header, which TagLib passes over), a Vorbis comment field whose text TagLib ends at a
// NUL inside it, and a FLAC comment block whose length ends inside its first field. A save that
// keeps such an item fails, naming it, and leaves the file byte for byte as it was: TagLib would
// write back its reading. A save that replaces the item goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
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

struct UnreadFile {
  const char* name;   // in the write set's foreign/
  std::string error;  // the save's, after "Failed to save tags: "
  bool artist;        // whether the item is the artist, which a request may replace
};

void PrintTo(const UnreadFile& c, std::ostream* out) { *out << c.name; }

// TagLib lacks the item: it drops undecodable Vorbis comment fields, and a frame cut short.
std::string dropped(const std::string& item) {
  return "the tag library does not read the " + item + " that the file holds; a save would drop it";
}

// TagLib keeps the item empty (ID3v2, APE, MP4).
std::string blanked(const std::string& item) {
  return "the tag library reads the text of the " + item +
         " as empty where the file holds some; a save would blank it";
}

const UnreadFile kFiles[] = {
    {"gbk_artist.mp3", blanked("ID3v2 frame TPE1"), true},
    {"gbk_artist.ape", blanked("APE item ARTIST"), true},
    {"gbk_artist.flac", dropped("Vorbis comment field ARTIST"), true},
    {"gbk_artist.ogg", dropped("Vorbis comment field ARTIST"), true},
    {"gbk_artist.m4a", blanked("MP4 item \u00a9ART"), true},
    {"frame_past_tag.mp3", dropped("ID3v2 frame TENC"), false},
    {"frame_past_tag_second_chunk.wav", dropped("ID3v2 frame TENC"), false},
    {"nul_in_field.flac",
     "the tag library reads the text of the Vorbis comment field LYRICS only up to a NUL in it; "
     "a save would cut what follows",
     false},
    {"short_comment_block.flac",
     "the Vorbis comment's fields go on past the end of its 28 bytes, where other readers read "
     "them: the tag library reads none of them, and a save would drop them",
     false},
};

std::string expected_error(const UnreadFile& c) { return "Failed to save tags: " + c.error; }

fs::path copy(const UnreadFile& c, const testing::TempDir& dir) {
  const fs::path original = testing::write_fixture(std::string("foreign/") + c.name);
  const fs::path file = dir.path() / original.filename();
  fs::copy_file(original, file);
  return file;
}

class UnreadItemTest : public ::testing::TestWithParam<UnreadFile> {};

TEST_P(UnreadItemTest, ASaveThatKeepsItFailsAndLeavesTheFile) {
  const testing::TempDir dir;
  const fs::path file = copy(GetParam(), dir);
  const std::string before = testing::read_file_bytes(file);
  const auto outcome = testing::write_metadata({{"file_path", path_text(file)}, {"title", "New"}});
  const std::string error = expected_error(GetParam());
  EXPECT_EQ(outcome.result, Json({{"error", error}}));
  ASSERT_FALSE(outcome.log.empty());
  EXPECT_EQ(outcome.log.back(), "[quillmoor] " + error);
  EXPECT_EQ(testing::read_file_bytes(file), before);
  EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{path_text(file.filename())})
      << "a file was left beside it";
}

INSTANTIATE_TEST_SUITE_P(Unread, UnreadItemTest, ::testing::ValuesIn(kFiles));

class UnreadArtistTest : public ::testing::TestWithParam<UnreadFile> {};

TEST_P(UnreadArtistTest, ASaveThatReplacesItGoesThrough) {
  const testing::TempDir dir;
  const fs::path file = copy(GetParam(), dir);
  const auto outcome =
      testing::write_metadata({{"file_path", path_text(file)}, {"artist", "New Artist"}});
  ASSERT_EQ(outcome.result, Json({{"status", "success"}}));
  const auto reread = TagFile::open(path_text(file));
  ASSERT_TRUE(reread && reread->primary_tag());
  EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_artist), "New Artist");
  EXPECT_EQ(reread->primary_tag()->first_text(ItemKey::track_title), "GBK Title");
}

std::vector<UnreadFile> unread_artists() {
  std::vector<UnreadFile> files;
  std::copy_if(std::begin(kFiles), std::end(kFiles), std::back_inserter(files),
               [](const UnreadFile& c) { return c.artist; });
  return files;
}

INSTANTIATE_TEST_SUITE_P(Unread, UnreadArtistTest, ::testing::ValuesIn(unread_artists()));

}  // namespace
}  // namespace quillmoor
