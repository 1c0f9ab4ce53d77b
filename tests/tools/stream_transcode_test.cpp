// The real ffmpeg runs the commands get_stream_url hands out, and ffprobe, started with the probe
// command line, checks what came out of the pipe.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "test_support.h"
#include "tool_test_support.h"
#include "tools/ffmpeg_commands.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::path_text;

const std::string kFfmpeg = QUILLMOOR_FFMPEG;
const std::string kFfprobe = QUILLMOOR_FFPROBE;

// Must match duration=6 in the fixture command; the expected lengths are worked out from it.
constexpr double kSeconds = 6.0;

// Six seconds of a mono 22.05 kHz tone, so the MP3 tail's stereo 44.1 kHz shows; the MP3 carries
// an attached picture that the stream must drop.
std::string make_fixture(const std::filesystem::path& folder, const std::string& name) {
  const std::string path = path_text(folder / testing::utf8_path(name));
  std::vector<std::string> command = {
      kFfmpeg, "-loglevel", "error", "-y",
      "-f",    "lavfi",     "-i",    "sine=frequency=440:sample_rate=22050:duration=6"};
  // The MP3 takes its audio from input 0, the tone, and one red PNG frame from input 1, marked as
  // an attached picture. Another name gets AAC with one channel and no picture.
  if (name.ends_with(".mp3")) {
    for (const char* argument : {"-f", "lavfi", "-i", "color=red:size=32x32:duration=0.1", "-map",
                                 "0:a", "-map", "1:v", "-frames:v", "1", "-c:a", "libmp3lame",
                                 "-c:v", "png", "-disposition:v", "attached_pic"}) {
      command.emplace_back(argument);
    }
  } else {
    for (const char* argument : {"-ac", "1", "-c:a", "aac", "-b:a", "48k"})
      command.emplace_back(argument);
  }
  command.push_back(path);
  const auto run = run_capturing_output(command);
  // Thrown rather than asserted, because ASSERT needs a function returning void and this one
  // returns the path.
  if (!run || run->exit_code != 0) throw std::runtime_error("ffmpeg could not make " + path);
  return path;
}

// Gives a null value when ffprobe does not start or exits with an error, else its parsed report.
Json probe(const std::string& path) {
  const auto run = run_capturing_output(probe_command(kFfprobe, path));
  if (!run || run->exit_code != 0) return Json();
  return Json::parse(run->standard_output);
}

// The sample rate is text because ffprobe prints it as a JSON string, while the channel count is a
// number.
struct Expected {
  const char* codec;
  const char* sample_rate;
  int channels;
};

TEST(StreamTranscode, RealFfmpegWritesTheStream) {
  testing::reset_settings();
  // The commands handed out below then start with this ffmpeg instead of one found by a search.
  ASSERT_EQ(call_plugin("configure", Json{{"ffmpeg_path", kFfmpeg}}).code, 0);
  const testing::TempDir folder;
  std::filesystem::create_directories(folder.path() / testing::utf8_path("有声 书"));
  for (const char* name : {"有声 书/第一章 \"one\".m4b", "song.mp3"}) {
    const std::string source = make_fixture(folder.path(), name);
    // MP3 output is forced to two channels at 44100 Hz, while WAV keeps the source's one channel
    // at 22050 Hz.
    for (const auto& [transcode, expected] :
         {std::pair{"mp3", Expected{"mp3", "44100", 2}},
          std::pair{"wav", Expected{"pcm_s16le", "22050", 1}}}) {
      for (const std::optional<std::string>& seek :
           {std::optional<std::string>(), std::optional<std::string>("2")}) {
        SCOPED_TRACE(std::string(name) + " to " + transcode + (seek ? " from " + *seek : ""));
        Json params{{"file_path", source}, {"transcode", transcode}};
        // Without a seek the key is left out altogether, not sent as null.
        if (seek) params["seek"] = *seek;
        const Json result = call_plugin("get_stream_url", params).json();
        ASSERT_EQ(result["stream_type"], "pipe");
        const auto run = run_capturing_output(result["command"].get<std::vector<std::string>>());
        ASSERT_TRUE(run);
        ASSERT_EQ(run->exit_code, 0);

        const auto output = folder.path() / (std::string("out.") + transcode);
        testing::write_file_bytes(output, run->standard_output);
        const Json info = probe(path_text(output));
        // A single stream shows that the picture in song.mp3 did not come through.
        ASSERT_EQ(info["streams"].size(), 1u) << info.dump();
        const Json& stream = info["streams"][0];
        EXPECT_EQ(stream["codec_type"], "audio");
        EXPECT_EQ(stream["codec_name"], expected.codec);
        EXPECT_EQ(stream["sample_rate"], expected.sample_rate);
        EXPECT_EQ(stream["channels"], expected.channels);
        const double duration = std::stod(info["format"]["duration"].get<std::string>());
        // A seek of 2 leaves 6 - 2 = 4 seconds; the margin of 0.2 leaves room for codec padding
        // and whole frames.
        EXPECT_NEAR(duration, kSeconds - (seek ? 2.0 : 0.0), 0.2);
      }
    }
  }
  testing::reset_settings();
}

}  // namespace
}  // namespace quillmoor
