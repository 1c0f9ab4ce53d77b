/*
 * Checks how a cover path becomes the picture stored in a tag: the path is cut, a type is guessed
 * from the name, the image is converted to JPEG where needed, and the bytes are checked. The first
 * tests take these steps one at a time. The table-driven test then runs prepare_cover on real
 * files and compares both the picture and the log. The log matters because a failed conversion
 * still succeeds with the original bytes, and only the logged lines show that it was tried.
 */
#include "write/cover_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stderr_capture.h"
#include "test_support.h"
#include "write_fixtures.h"

namespace quillmoor {
namespace {

using testing::path_text;
using testing::write_fixture;

// Only the whole marker "#referer=" in lower case cuts the path; a plain '#' is a legal part of a
// file name and stays. With two markers the first one counts.
TEST(CoverFilePath, CutsAtTheFirstRefererMarker) {
  EXPECT_EQ(cover_file_path("C:/covers/b12.jpg#referer=abc"), "C:/covers/b12.jpg");
  EXPECT_EQ(cover_file_path("a.png#referer=x#referer=y"), "a.png");
  EXPECT_EQ(cover_file_path("#referer=abc"), "");
  EXPECT_EQ(cover_file_path("a#b.png"), "a#b.png");
  EXPECT_EQ(cover_file_path("a.png#Referer=x"), "a.png#Referer=x");
}

// The extension is lowercased and put after "image/", with "jpg" turned into "jpeg"; "tif" stays
// "tif". A dot in a folder name, a leading dot or a final dot gives no extension, which leaves a
// bare "image/".
TEST(MimeFromExtension, KnownKindsAndFreeText) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"c.png", "image/png"},   {"C:\\x\\C.PNG", "image/png"}, {"c.jpg", "image/jpeg"},
      {"c.JPEG", "image/jpeg"}, {"c.gif", "image/gif"},        {"c.bmp", "image/bmp"},
      {"c.tiff", "image/tiff"}, {"c.tif", "image/tif"},        {"c.WebP", "image/webp"},
      {"cover", "image/"},      {"dir.png/cover", "image/"},   {".png", "image/"},
      {"c.", "image/"}};
  for (const auto& [path, mime] : cases) EXPECT_EQ(mime_from_extension(path), mime) << path;
}

TEST(MimeFromSignature, TheCheckedConstruction) {
  for (const auto& [file, mime] :
       std::vector<std::pair<const char*, const char*>>{{"cover.png", "image/png"},
                                                        {"cover.jpg", "image/jpeg"},
                                                        {"cover.gif", "image/gif"},
                                                        {"cover.bmp", "image/bmp"},
                                                        {"cover.tiff", "image/tiff"}}) {
    const auto kind = mime_from_signature(testing::write_fixture_bytes(file));
    ASSERT_TRUE(kind.ok()) << file;
    EXPECT_EQ(kind.value(), mime) << file;
  }
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  // "MM" starts a big-endian TIFF.
  EXPECT_EQ(mime_from_signature(std::string("MM\0*\0\0\0\0", 8)).value(), "image/tiff");
  // The PNG signature has eight bytes, so seven are not enough; likewise two of the three bytes
  // that start a JPEG.
  EXPECT_FALSE(mime_from_signature(std::string("\x89PNG\r\n\x1a", 7)).ok());
  EXPECT_FALSE(mime_from_signature("\xff\xd8").ok());
  // SVG and WebP are not recognized from their bytes, so neither passes unless it is converted
  // first.
  EXPECT_FALSE(mime_from_signature(testing::write_fixture_bytes("c.svg")).ok());
  EXPECT_FALSE(mime_from_signature(testing::write_fixture_bytes("opaque.webp")).ok());
}

// WebP is converted for every audio kind here. For m4a, m4b and mp4 anything but PNG and JPEG is
// converted too, even a cover with no extension; m4r is not in that group. Letter case does not
// matter in either name.
TEST(NeedsJpegConversion, WebpAlwaysOtherKindsOnlyForMp4) {
  struct Case {
    const char* cover;
    const char* audio;
    bool converts;
  };
  for (const Case& c : std::vector<Case>{{"c.webp", "a.mp3", true},
                                         {"c.WEBP", "a.flac", true},
                                         {"c.webp", "a.m4b", true},
                                         {"c.png", "a.m4a", false},
                                         {"c.jpeg", "a.M4B", false},
                                         {"c.gif", "a.m4a", true},
                                         {"c.bmp", "a.mp4", true},
                                         {"c.tif", "a.mp4", true},
                                         {"c", "a.mp4", true},
                                         {"c.gif", "a.mp3", false},
                                         {"c.gif", "a.m4r", false},
                                         {"c.bmp", "a.ogg", false}}) {
    // The type passed in comes from the cover's name, as no file is read here.
    EXPECT_EQ(needs_jpeg_conversion(c.cover, mime_from_extension(c.cover), c.audio), c.converts)
        << c.cover << " for " << c.audio;
  }
}

// One prepare_cover request: a fixture copied under a cover name, the audio path it is for, and
// what comes out.
struct PrepareCase {
  const char* fixture;     // null: no file is made
  // Its extension, not the fixture's content, gives the first guess at the type.
  const char* cover_name;  // name in the temporary folder, may carry a suffix
  const char* audio;
  // Whether the final bytes were recognized as an image; false goes with the "rejected" log line.
  bool checked;
  // Not compared when there is no fixture, since no picture comes back.
  const char* mime;
  bool converted;
  // Written without the "[quillmoor] " prefix and without the first "Processing cover" line. The
  // number of lines must match exactly.
  std::vector<std::string> log_after_processing;  // "*" stands for any text
};

// GoogleTest finds this by its name and argument type, and shows a readable case instead of raw
// bytes.
void PrintTo(const PrepareCase& c, std::ostream* out) {
  *out << c.cover_name << " for " << c.audio;
}

// Only the first '*' is special. The text before it must start the line and the text after it must
// end the line.
bool line_matches(const std::string& line, const std::string& pattern) {
  const auto star = pattern.find('*');
  if (star == std::string::npos) return line == pattern;
  // The length test keeps the two parts from overlapping: "ab*ba" needs four characters, so "aba"
  // does not match.
  return line.size() >= pattern.size() - 1 && line.compare(0, star, pattern, 0, star) == 0 &&
         line.compare(line.size() - (pattern.size() - star - 1), std::string::npos, pattern,
                      star + 1) == 0;
}

class PrepareCoverTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareCoverTest, ReadsConvertsAndChecks) {
  const PrepareCase& c = GetParam();
  testing::TempDir dir;
  std::string file_name = c.cover_name;
  // The file on disk has the name without the marker, while the path handed to prepare_cover keeps
  // it. Without a marker the whole name is used.
  file_name = file_name.substr(0, file_name.find("#referer="));
  std::string original;
  if (c.fixture) {
    std::filesystem::copy_file(write_fixture(c.fixture), dir.path() / file_name);
    original = testing::write_fixture_bytes(c.fixture);
  }
  const std::string cover_path = path_text(dir.path() / c.cover_name);

  testing::StderrCapture log;
  const auto prepared = prepare_cover(cover_path, c.audio);
  const auto lines = log.lines();

  ASSERT_TRUE(prepared.ok()) << prepared.error();
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[quillmoor] Processing cover: " + cover_path);
  // Stops the test here on a wrong count, as the loop below would otherwise read past the last
  // line.
  ASSERT_EQ(lines.size(), c.log_after_processing.size() + 1) << log.text();
  for (std::size_t i = 0; i < c.log_after_processing.size(); ++i) {
    EXPECT_TRUE(line_matches(lines[i + 1], "[quillmoor] " + c.log_after_processing[i]))
        << lines[i + 1];
  }
  // A missing cover is a success without a picture, not an error. The row's "*" only fixes the
  // number of lines, so the text is compared here, with the marker still in the path.
  if (!c.fixture) {
    EXPECT_FALSE(prepared.value().has_value());
    EXPECT_EQ(lines[1], "[quillmoor] Cover file does not exist: " + cover_path);
    return;
  }
  ASSERT_TRUE(prepared.value().has_value());
  const CoverPicture& picture = *prepared.value();
  EXPECT_EQ(picture.checked, c.checked);
  EXPECT_EQ(picture.mime, c.mime);
  if (c.converted) {
    // The encoder's exact output is not fixed; the test asks only for a JPEG start and a logged
    // size equal to the data returned.
    EXPECT_EQ(picture.data.substr(0, 3), "\xff\xd8\xff");
    EXPECT_EQ(lines.back(), "[quillmoor] Conversion successful, size: " +
                                std::to_string(picture.data.size()) + " bytes");
  } else {
    // Also holds after a failed conversion: the original bytes are kept unchanged.
    EXPECT_EQ(picture.data, original);
  }
}

const char* const kConverting = "Converting image to JPEG for compatibility";
const char* const kDecodeFailed = "Failed to decode image for conversion: *";
const char* const kRejected = "Tag writer rejected the image data: *";

// The name decides whether to convert: a PNG called cover.webp is converted, and so is a JPEG
// called cover.tif when meant for m4a. The bytes decide the final type: cover.tif for mp3 ends as
// "image/tiff", although its name gives "image/tif". Where the bytes are rejected the type from
// the name stays, as with "image/svg". An SVG for m4a goes through both failures, first decoding
// and then the check, and still comes back as an unchecked picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareCoverTest,
    ::testing::Values(
        PrepareCase{"cover.png", "cover.png", "a.mp3", true, "image/png", false, {}},
        PrepareCase{"cover.png", "c.png#referer=http://x/y", "a.mp3", true, "image/png", false, {}},
        PrepareCase{"opaque.webp",
                    "cover.webp",
                    "a.mp3",
                    true,
                    "image/jpeg",
                    true,
                    {kConverting, "Conversion successful*"}},
        PrepareCase{"alpha.webp",
                    "cover.webp",
                    "a.flac",
                    true,
                    "image/jpeg",
                    true,
                    {kConverting, "Conversion successful*"}},
        PrepareCase{"cover.png",
                    "cover.webp",
                    "a.m4b",
                    true,
                    "image/jpeg",
                    true,
                    {kConverting, "Conversion successful*"}},
        PrepareCase{"cover.jpg", "cover.jpeg", "a.m4b", true, "image/jpeg", false, {}},
        PrepareCase{"cover.gif",
                    "cover.gif",
                    "a.m4a",
                    true,
                    "image/gif",
                    false,
                    {kConverting, kDecodeFailed}},
        PrepareCase{"cover.bmp",
                    "cover.bmp",
                    "a.MP4",
                    true,
                    "image/bmp",
                    false,
                    {kConverting, kDecodeFailed}},
        PrepareCase{"cover.gif", "cover.gif", "a.mp3", true, "image/gif", false, {}},
        PrepareCase{"cover.tiff", "cover.tif", "a.mp3", true, "image/tiff", false, {}},
        PrepareCase{"cover.jpg",
                    "cover.tif",
                    "a.m4a",
                    true,
                    "image/jpeg",
                    true,
                    {kConverting, "Conversion successful*"}},
        PrepareCase{"c.svg", "c.svg", "a.mp3", false, "image/svg", false, {kRejected}},
        PrepareCase{"c.svg",
                    "c.svg",
                    "a.m4a",
                    false,
                    "image/svg",
                    false,
                    {kConverting, kDecodeFailed, kRejected}},
        PrepareCase{"tiny.png", "tiny.png", "a.mp3", false, "image/png", false, {kRejected}},
        PrepareCase{nullptr, "missing.png", "a.mp3", false, "", false, {"*"}},
        PrepareCase{nullptr, "missing.png#referer=abc", "a.mp3", false, "", false, {"*"}}));

// Cutting at the marker leaves an empty path, which counts as a missing file and not as a failure.
// Both log lines show the text as it was given.
TEST(PrepareCover, AnEmptyPathBeforeTheMarkerIsMissing) {
  testing::StderrCapture log;
  const auto prepared = prepare_cover("#referer=abc", "a.mp3");
  ASSERT_TRUE(prepared.ok());
  EXPECT_FALSE(prepared.value().has_value());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"[quillmoor] Processing cover: #referer=abc",
                                      "[quillmoor] Cover file does not exist: #referer=abc"}));
}

// Something that exists but cannot be read is an error, unlike a missing file. The reason is in
// the returned error, so the log holds only the "Processing cover" line.
TEST(PrepareCover, AFolderCannotBeOpenedAsACover) {
  testing::TempDir dir;
  testing::StderrCapture log;
  const auto prepared = prepare_cover(path_text(dir.path()), "a.mp3");
  ASSERT_FALSE(prepared.ok());
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message free.
  EXPECT_EQ(prepared.error().rfind("Failed to open cover file: ", 0), 0u) << prepared.error();
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace quillmoor
