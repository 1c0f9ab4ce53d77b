/*
 * Builds argument lists for ffprobe and ffmpeg without running them. Each path is an element of
 * its own, so spaces in it need no quoting here.
 */
#include "tools/ffmpeg_commands.h"

#include <initializer_list>

namespace quillmoor {
namespace {

using Command = std::vector<std::string>;

// Copies each view into its own string, so a finished command does not depend on the caller's
// buffers.
void append(Command& command, std::initializer_list<std::string_view> arguments) {
  for (const std::string_view argument : arguments) command.emplace_back(argument);
}

}  // namespace

std::optional<StreamFormat> stream_format_named(std::string_view name) {
  if (name == "mp3") return StreamFormat::kMp3;
  if (name == "wav") return StreamFormat::kWav;
  return std::nullopt;
}

std::string_view stream_content_type(StreamFormat format) {
  return format == StreamFormat::kWav ? "audio/wav" : "audio/mpeg";
}

Command probe_command(std::string_view ffprobe, std::string_view file_path) {
  Command command;
  append(command, {ffprobe, "-v", "quiet", "-print_format", "json", "-show_format", "-show_streams",
                   file_path});
  return command;
}

Command cover_copy_command(std::string_view ffmpeg, std::string_view file_path,
                           std::string_view cover_extension, std::string_view cover_path) {
  Command command;
  // Takes the first video stream and copies it without re-encoding; -y overwrites an existing
  // cover_path. Only the exact extension "jpg" selects mjpeg.
  append(command, {ffmpeg, "-loglevel", "error", "-y", "-i", file_path, "-map", "0:v:0", "-c",
                   "copy", "-f", cover_extension == "jpg" ? "mjpeg" : "image2", cover_path});
  return command;
}

Command stream_command(std::string_view ffmpeg, std::string_view file_path,
                       std::optional<std::string_view> seek, StreamFormat format) {
  Command command;
  append(command, {ffmpeg, "-loglevel", "error"});
  // Must come before -i: there ffmpeg seeks in the input, while after it the option would apply to
  // the output and decode everything up to that point.
  if (seek) append(command, {"-ss", *seek});
  append(command, {"-i", file_path, "-vn", "-map", "0:a:0"});
  if (format == StreamFormat::kMp3) {
    // The final "-" sends the result to standard output, where no file name can suggest a format,
    // so -f has to state it.
    append(command,
           {"-acodec", "libmp3lame", "-b:a", "128k", "-ac", "2", "-ar", "44100", "-f", "mp3", "-"});
  } else {
    append(command, {"-f", "wav", "-"});
  }
  return command;
}

}  // namespace quillmoor
