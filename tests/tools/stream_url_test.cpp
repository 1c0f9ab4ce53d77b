#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/executable.h"
#include "platform/process.h"
#include "test_support.h"
#include "tool_test_support.h"
#include "tools/ffmpeg_commands.h"

namespace quillmoor {
namespace {

using testing::call_plugin;

class StreamUrl : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_settings(); }
  void TearDown() override { testing::reset_settings(); }

  // A failed ASSERT in here leaves this helper, not the calling test, which goes on and is marked
  // as failed.
  static void configure(const std::string& ffmpeg_path) {
    ASSERT_EQ(call_plugin("configure", Json{{"ffmpeg_path", ffmpeg_path}}).code, 0);
  }
};

// Nothing runs under this name; its spaces and quotes show that the program text enters the
// command without quoting or escaping.
const std::string kFfmpeg = R"(C:\Program Files\FF "x"\ffmpeg.exe)";

// The expected argument list in the order ffmpeg reads it: middle holds the input, with an
// optional -ss before -i, and tail the output options.
Json command(std::vector<std::string> middle, std::vector<std::string> tail) {
  std::vector<std::string> all{kFfmpeg, "-loglevel", "error"};
  all.insert(all.end(), middle.begin(), middle.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// 0:a:0 picks the first audio stream, -vn keeps pictures out, and the final - sends the result to
// standard output. Channels and sample rate are fixed here, while kWav leaves them as the source
// has them.
const std::vector<std::string> kMp3 = {"-vn",   "-map", "0:a:0", "-acodec", "libmp3lame",
                                       "-b:a",  "128k", "-ac",   "2",       "-ar",
                                       "44100", "-f",   "mp3",   "-"};
const std::vector<std::string> kWav = {"-vn", "-map", "0:a:0", "-f", "wav", "-"};

Json mp3(Json command) {
  return {{"stream_type", "pipe"}, {"command", command}, {"content_type", "audio/mpeg"}};
}
Json wav(Json command) {
  return {{"stream_type", "pipe"}, {"command", command}, {"content_type", "audio/wav"}};
}
Json error(const char* message) { return {{"error", message}}; }

struct StreamCase {
  const char* params;
  Json expected;
};

// A transcode that is not text falls back to mp3, but text must match exactly, so 3 gives mp3 and
// "MP3" an error. A seek counts only as text with something besides white space, and is then
// passed untrimmed: " 01:02.5 " keeps its spaces, the number 90 is dropped, and U+200B does not
// count as white space. The file itself is not looked for, so an empty or absent path still gets a
// command.
TEST_F(StreamUrl, AnswersWithTheCommand) {
  configure(kFfmpeg);
  const StreamCase cases[] = {
      {R"({"file_path":"D:\\书\\a b.m4b"})", mp3(command({"-i", "D:\\书\\a b.m4b"}, kMp3))},
      {R"({"file_path":"a.mp3","transcode":"mp3"})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","transcode":"wav"})", wav(command({"-i", "a.mp3"}, kWav))},
      {R"({"file_path":"a.mp3","transcode":3})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","transcode":true})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","transcode":null})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":"90"})", mp3(command({"-ss", "90", "-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":" 01:02.5 ","transcode":"wav"})",
       wav(command({"-ss", " 01:02.5 ", "-i", "a.mp3"}, kWav))},
      {R"({"file_path":"a.mp3","seek":90})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":"   "})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":""})", mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":"\t\n\u3000\u0085\u00a0\u2028"})",
       mp3(command({"-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"a.mp3","seek":"\u200b"})",
       mp3(command({"-ss", "\u200b", "-i", "a.mp3"}, kMp3))},
      {R"({"file_path":"","other":1})", mp3(command({"-i", ""}, kMp3))},
      {R"({"file_path":"/no/such/file.flac"})", mp3(command({"-i", "/no/such/file.flac"}, kMp3))},
      {R"({"file_path":"a.mp3","transcode":"MP3"})", error("Unsupported transcode format")},
      {R"({"file_path":"a.mp3","transcode":" mp3"})", error("Unsupported transcode format")},
      {R"({"file_path":"a.mp3","transcode":".wav"})", error("Unsupported transcode format")},
      {R"({"file_path":"a.mp3","transcode":"flac"})", error("Unsupported transcode format")},
      {R"({"file_path":"a.mp3","transcode":""})", error("Unsupported transcode format")},
      {R"({"transcode":"mp3"})", error("Missing file_path")},
      {R"({"file_path":7})", error("Missing file_path")},
      {R"({"file_path":null})", error("Missing file_path")},
      {R"(["file_path","a.mp3"])", error("Missing file_path")},
      {R"("a.mp3")", error("Missing file_path")},
  };
  for (const StreamCase& stream_case : cases) {
    const auto result = call_plugin("get_stream_url", std::string(stream_case.params));
    // An error answer goes with code -1, a command with 0.
    EXPECT_EQ(result.code, stream_case.expected.contains("error") ? -1 : 0) << stream_case.params;
    EXPECT_EQ(result.json(), stream_case.expected) << stream_case.params;
  }
}

// Compares the text, since comparing parsed JSON objects would not notice a change in key order.
TEST_F(StreamUrl, ResultTextInKeyOrder) {
  configure("ffmpeg");
  EXPECT_EQ(
      call_plugin("get_stream_url", Json{{"file_path", "a.ogg"}, {"transcode", "wav"}}).text,
      R"({"command":["ffmpeg","-loglevel","error","-i","a.ogg","-vn","-map","0:a:0","-f","wav","-"],)"
      R"("content_type":"audio/wav","stream_type":"pipe"})");
}

// A missing file path comes first, then a missing ffmpeg, then the format.
TEST_F(StreamUrl, ChecksInOrder) {
  const testing::ToolLayout nothing("ffmpeg");
  EXPECT_EQ(call_plugin("get_stream_url", Json{{"transcode", "flac"}}).json(),
            error("Missing file_path"));
  EXPECT_EQ(
      call_plugin("get_stream_url", Json{{"file_path", "a.mp3"}, {"transcode", "flac"}}).json(),
      error("FFmpeg not found in plugin directory"));
  // An empty configured path means no ffmpeg, not a return to the search.
  configure("");
  EXPECT_EQ(call_plugin("get_stream_url", Json{{"file_path", "a.mp3"}}).json(),
            error("FFmpeg not found in plugin directory"));
}

// With only the tool in the working directory the command starts with its bare name, and with
// a configured path with exactly that text.
TEST_F(StreamUrl, ProgramAsTheLocatorFoundIt) {
  const testing::ToolLayout files("ffmpeg");
  files.create({"{cwd}/{tool}"});
  const std::string bare = executable_file_name("ffmpeg");
  EXPECT_EQ(call_plugin("get_stream_url", Json{{"file_path", "a.mp3"}}).json()["command"][0], bare);
  configure(" /nowhere/ffmpeg ");
  EXPECT_EQ(call_plugin("get_stream_url", Json{{"file_path", "a.mp3"}}).json()["command"][0],
            " /nowhere/ffmpeg ");
}

// The command runs as given: the stand-in, configured as ffmpeg, receives exactly its arguments.
TEST_F(StreamUrl, CommandRunsArgumentForArgument) {
  configure(testing::stand_in_tool());
  const char* const paths[] = {R"(C:\书 库\"quoted" name\)", "a b.m4b", "",
                               R"(\\server\share\x.mp3)"};
  for (const char* path : paths) {
    for (const char* transcode : {"mp3", "wav"}) {
      const Json result =
          call_plugin("get_stream_url",
                      Json{{"file_path", path}, {"transcode", transcode}, {"seek", " 1.5"}})
              .json();
      const auto command = result["command"].get<std::vector<std::string>>();
      const auto run = run_capturing_output(command);
      ASSERT_TRUE(run) << path;
      EXPECT_EQ(Json::parse(run->standard_output),
                Json(std::vector(command.begin() + 1, command.end())));
    }
  }
}

TEST(FfmpegCommands, ProbeAndCoverCopy) {
  EXPECT_EQ(probe_command("ffprobe.exe", "C:\\a b.wma"),
            (std::vector<std::string>{"ffprobe.exe", "-v", "quiet", "-print_format", "json",
                                      "-show_format", "-show_streams", "C:\\a b.wma"}));
  // Exactly "jpg" selects mjpeg; another letter case, "jpeg" and an empty extension give image2.
  const std::pair<const char*, const char*> formats[] = {
      {"jpg", "mjpeg"}, {"png", "image2"}, {"JPG", "image2"}, {"jpeg", "image2"}, {"", "image2"}};
  for (const auto& [extension, format] : formats) {
    EXPECT_EQ(cover_copy_command("", "a.m4a", extension, "C:\\x\\cover.jpg"),
              (std::vector<std::string>{"", "-loglevel", "error", "-y", "-i", "a.m4a", "-map",
                                        "0:v:0", "-c", "copy", "-f", format, "C:\\x\\cover.jpg"}))
        << extension;
  }
}

}  // namespace
}  // namespace quillmoor
