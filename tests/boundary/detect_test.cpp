/*
 * Checks the "detect" method through the plugin's call interface, in two halves: paths that must
 * get a yes or no, and parameters that must be refused. Both compare the return code as well as
 * the answer.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;

struct DetectCase {
  const char* path;
  bool supported;
};

// Trailing separators and a final "." are ignored, so "song.wav/." counts as a wav file, while a
// final ".." leaves no file name. A leading dot starts a name, not an extension, so ".flac" is
// unsupported. Letter case is ignored, but a trailing space is not.
const DetectCase kDetectCases[] = {
    {R"(C:\Audio\Book.FLAC)", true},   {"/media/x/track.Opus", true},
    {"a.b.ogg", true},                 {"x.m4a", true},
    {"x.MP4", true},                   {"x.wma", true},
    {"x.ape", true},                   {"x.wav", true},
    {"x.aac", true},                   {R"(C:\Audio\song.wav\)", true},
    {"C:/Audio/song.wav/.", true},     {"C:flac.ogg", true},
    {"song.mp3", false},               {"book.m4b", false},
    {"notes.txt", false},              {"archive.flac.zip", false},
    {R"(C:\Audio\.flac)", false},      {R"(C:\Audio\flac)", false},
    {R"(C:\Audio\song.)", false},      {"", false},
    {R"(C:\Audio\album.ogg\track)", false},
    {R"(C:\)", false},                 {"C:", false},
    {"C:.flac", false},                {"/", false},
    {R"(C:\Audio\x.flac\..)", false},  {"x.fla", false},
    {"x.flacc", false},                {"x.FLAC ", false},
};

TEST(Detect, AnswersFromTheExtensionAlone) {
  for (const DetectCase& c : kDetectCases) {
    const auto result = call_plugin("detect", Json{{"file_path", c.path}});
    EXPECT_EQ(result.code, 0) << c.path;
    EXPECT_EQ(result.json(), Json({{"is_supported", c.supported}})) << c.path;
  }
}

TEST(Detect, FailsWithoutAStringPath) {
  for (const char* params : {"{}", R"({"file_path":5})", R"({"file_path":null})", R"({"file_path":["a.flac"]})",
                             R"("a.flac")"}) {
    // The parameters go in as raw text, which allows the last case, a bare JSON string instead of
    // an object.
    const auto result = call_plugin("detect", std::string(params));
    EXPECT_EQ(result.code, -1) << params;
    EXPECT_EQ(result.text, R"({"error":"Missing file_path"})") << params;
  }
}

}  // namespace
}  // namespace quillmoor
