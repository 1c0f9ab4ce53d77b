/*
 * Calls the plugin's write_metadata with stderr captured, and reads files back through external
 * programs so that tests can check the result independently. The readers pass on an empty result
 * from tool_output as nullopt, and JSON is parsed only after that check.
 */
#include "write_test_support.h"

#include <cctype>

#include "stderr_capture.h"
#include "test_config.h"
#include "test_support.h"
#include "tool_output.h"

namespace quillmoor::testing {

WriteOutcome write_metadata(const Json& params) {
  // Must be constructed before the call, or lines logged during it would be missed.
  StderrCapture capture;
  const CallResult call = call_plugin("write_metadata", params);
  return {call.json(), capture.lines()};
}

std::optional<Json> mutagen_tags(const std::filesystem::path& file, Id3Frames frames) {
  std::vector<std::string> arguments = {kReadTagsScript, path_text(file)};
  // Inserting at index 1 gives script, --as-v24, path, so the script still comes first.
  if (frames == Id3Frames::as_v24) arguments.insert(arguments.begin() + 1, "--as-v24");
  const auto text = tool_output(kFixturePython, arguments);
  if (!text) return std::nullopt;
  return Json::parse(*text);
}

std::optional<std::string> audio_md5(const std::filesystem::path& file) {
  return tool_output("ffmpeg",
                     {"-v", "error", "-i", path_text(file), "-map", "0:a", "-f", "md5", "-"});
}

std::optional<Json> ffprobe_tags(const std::filesystem::path& file) {
  const auto text = tool_output(
      "ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags:stream=codec_type",
                  "-of", "json", path_text(file)});
  if (!text) return std::nullopt;
  const Json probe = Json::parse(*text);
  Json tags = Json::object();
  const auto merge = [&](const Json& from) {
    if (!from.is_object()) return;
    for (const auto& [key, value] : from.items()) {
      std::string lower = key;
      // The unsigned char cast matters because std::tolower is undefined for negative values other
      // than EOF, which non-ASCII bytes can produce.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      tags[lower] = value;
    }
  };
  if (probe.contains("streams")) {
    for (const Json& stream : probe["streams"]) {
      if (stream.value("codec_type", "") == "audio") merge(stream.value("tags", Json()));
    }
  }
  // Merged last, so a format tag replaces an audio stream tag with the same lower-cased key: TITLE
  // and title share one entry.
  if (probe.contains("format")) merge(probe["format"].value("tags", Json()));
  return tags;
}

}  // namespace quillmoor::testing
