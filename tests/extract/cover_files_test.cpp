// The cover file rules: which existing file is reused, what name a tag picture is written under,
// where it goes, and that a failed write leaves nothing behind.
#include "extract/cover_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "test_config.h"
#include "test_support.h"

namespace quillmoor {
namespace {

using testing::path_text;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// The default data is non-empty on purpose: a picture without data makes cover_from_tag_picture
// return false.
Picture picture_of(MimeKind kind, std::string data = "picture bytes") {
  Picture picture;
  picture.mime_kind = kind;
  picture.data = std::move(data);
  return picture;
}

// A set makes the comparison independent of the order in which the directory is listed, which is
// unspecified.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(path_text(entry.path().filename()));
  }
  return names;
}

// Each row with two candidates pins one step of the order: jpg and jpeg come before png, webp
// before bmp, gif before tiff. The last row holds names that only resemble a candidate, and none
// of them may match.
TEST(FindExistingCover, TakesTheFirstCandidateThatExistsInOrder) {
  const struct {
    std::vector<std::string> present;
    const char* found;
  } cases[] = {
      {{}, nullptr},
      {{"cover.jpg", "cover.png"}, "cover.jpg"},
      {{"cover.bmp", "cover.webp"}, "cover.webp"},
      {{"cover.tiff", "cover.gif"}, "cover.gif"},
      {{"cover.jpeg", "cover.png"}, "cover.jpeg"},
      {{"cover.bmp"}, "cover.bmp"},
      {{"Cover.txt", "cover.JPG.bak", "folder.jpg"}, nullptr},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    for (const auto& name : c.present) write_file_bytes(dir.path() / name, "x");
    const auto found = find_existing_cover(path_text(dir.path()));
    // A null found means no cover is expected; any path returned is then reported with its text.
    if (c.found) {
      EXPECT_EQ(found, path_text(dir.path() / c.found));
    } else if (found) {
      ADD_FAILURE() << "found " << *found;
    }
  }
}

// The search asks only whether the name exists, not whether it is a regular file, so the folder
// cover.png wins over the real file cover.gif.
TEST(FindExistingCover, AFolderOfACandidateNameCounts) {
  const TempDir dir;
  std::filesystem::create_directory(dir.path() / "cover.png");
  write_file_bytes(dir.path() / "cover.gif", "x");
  EXPECT_EQ(find_existing_cover(path_text(dir.path())), path_text(dir.path() / "cover.png"));
}

// The kinds other and none have no extension of their own and fall back to cover.jpg.
TEST(CoverFromTagPicture, NamesTheFileByTheMimeKindAndWritesTheBytesUnchanged) {
  const struct {
    MimeKind kind;
    const char* name;
  } cases[] = {
      {MimeKind::png, "cover.png"},  {MimeKind::jpeg, "cover.jpg"}, {MimeKind::tiff, "cover.tiff"},
      {MimeKind::bmp, "cover.bmp"},  {MimeKind::gif, "cover.gif"},  {MimeKind::other, "cover.jpg"},
      {MimeKind::none, "cover.jpg"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    write_file_bytes(dir.path() / "a.mp3", "audio");
    Json metadata = Json::object();
    // The length is given because the second byte is zero: built from the pointer alone, the
    // string would end after one byte. The 11 bytes are 0x89, 0x00, the 8 characters of " binary "
    // and 0xff.
    const std::string data("\x89\x00 binary \xff", 11);
    EXPECT_TRUE(cover_from_tag_picture(path_text(dir.path() / "a.mp3"), picture_of(c.kind, data),
                                       metadata));
    EXPECT_EQ(metadata, Json({{"cover_url", path_text(dir.path() / c.name)}})) << c.name;
    EXPECT_EQ(read_file_bytes(dir.path() / c.name), data);
    // Nothing else is left in the folder, no temporary file either.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.mp3", c.name}));
  }
}

// The picture is a PNG and cover.png exists, yet cover.jpg is reported: the search order decides,
// not the kind of the picture. The audio file is never created here, since only the folder part of
// its path matters.
TEST(CoverFromTagPicture, ReusesAnExistingCoverUntouched) {
  const TempDir dir;
  write_file_bytes(dir.path() / "cover.jpg", "old jpeg");
  write_file_bytes(dir.path() / "cover.png", "old png");
  Json metadata = {{"title", "kept"}};
  EXPECT_TRUE(
      cover_from_tag_picture(path_text(dir.path() / "a.mp3"), picture_of(MimeKind::png), metadata));
  EXPECT_EQ(metadata,
            Json({{"title", "kept"}, {"cover_url", path_text(dir.path() / "cover.jpg")}}));
  EXPECT_EQ(read_file_bytes(dir.path() / "cover.jpg"), "old jpeg");
  EXPECT_EQ(read_file_bytes(dir.path() / "cover.png"), "old png");
}

// The rows are an empty path, a bare root, a folder that does not exist, and a usable folder with
// empty picture data. In each case the metadata must stay untouched.
TEST(CoverFromTagPicture, SetsNothingWhereThereIsNoFolderOrTheWriteFails) {
  const TempDir dir;
  const struct {
    std::string path;
    Picture picture;
  } cases[] = {
      {"", picture_of(MimeKind::png)},
      {"/", picture_of(MimeKind::png)},
      {path_text(dir.path() / "no such folder" / "a.mp3"), picture_of(MimeKind::png)},
      {path_text(dir.path() / "a.mp3"), picture_of(MimeKind::png, "")},
  };
  for (const auto& c : cases) {
    Json metadata = Json::object();
    EXPECT_FALSE(cover_from_tag_picture(c.path, c.picture, metadata)) << c.path;
    EXPECT_EQ(metadata, Json::object());
  }
  // Shows that the missing folder was not created and that the empty picture left no zero-length
  // cover behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A bare file name has the empty folder: the current directory.
TEST(CoverFromTagPicture, ABareFileNameWritesIntoTheCurrentDirectory) {
  const TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Json metadata = Json::object();
  const bool found = cover_from_tag_picture("a.mp3", picture_of(MimeKind::gif), metadata);
  // The current directory belongs to the whole process, so it is restored before the expectations
  // and before the temporary folder is removed. The reported cover_url stays relative, so the file
  // is then read through the full path.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(found);
  EXPECT_EQ(metadata, Json({{"cover_url", "cover.gif"}}));
  EXPECT_EQ(read_file_bytes(dir.path() / "cover.gif"), "picture bytes");
}

// The folder text is kept exactly as given; only the join uses the platform's separator.
TEST(CoverFromTagPicture, KeepsTheFolderTextAsGivenWithForwardSlashes) {
  const TempDir dir;
  std::string folder = path_text(dir.path());
  // On Windows this turns the folder into a form like C:/x, for which the expected result is
  // C:/x\cover.jpg: the slashes already given stay, and only the added separator is a backslash.
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  const char separator = testing::kWindowsBuild ? '\\' : '/';
  Json metadata = Json::object();
  EXPECT_TRUE(cover_from_tag_picture(folder + "/a.mp3", picture_of(MimeKind::jpeg), metadata));
  EXPECT_EQ(metadata.value("cover_url", ""), folder + separator + "cover.jpg");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "cover.jpg"));
}

// Through the whole request: the first picture in tag order, whatever its picture type.
TEST(CoverFromTagPicture, TheFirstPictureOfTheTagIsTheCover) {
  for (const char* fixture : {"pictures/back_first.mp3", "pictures/back_first.flac"}) {
    // A fresh folder for each fixture keeps the cover written for the first one from being reused
    // for the second.
    const TempDir dir;
    const auto path = testing::copy_fixture(fixture, dir.path());
    const auto result =
        testing::call_plugin("extract_metadata", Json{{"file_path", path_text(path)}});
    EXPECT_EQ(result.json().value("cover_url", ""), path_text(dir.path() / "cover.gif")) << fixture;
    EXPECT_EQ(read_file_bytes(dir.path() / "cover.gif"),
              read_file_bytes(testing::fixture_path("images/blue.gif")));
  }
}

}  // namespace
}  // namespace quillmoor
