/*
 * Turns the request's parameters into a command description. The parameters are read first, then
 * ffmpeg is located, then the format name is resolved, and the first of these steps to fail
 * decides the error.
 */
#include "tools/stream_url.h"

#include <optional>
#include <string>
#include <string_view>

#include "json/params.h"
#include "text/white_space.h"
#include "tools/ffmpeg_commands.h"
#include "tools/tool_locator.h"

namespace quillmoor {

MethodResult handle_get_stream_url(Json params) {
  const std::string* file_path = find_string_param(params, "file_path");
  if (!file_path) return MethodResult::failure("Missing file_path");
  const std::string* transcode = find_string_param(params, "transcode");
  // This view and `seek` point into `params`, which the function holds by value, so they stay
  // valid until the command is built.
  const std::string_view format_name = transcode ? std::string_view(*transcode) : "mp3";
  std::optional<std::string_view> seek;
  if (const std::string* text = find_string_param(params, "seek");
      text && !trim_white_space(*text).empty()) {
    seek = *text;  // handed on as received, surrounding white space included
  }

  // A missing ffmpeg is reported before an unsupported format.
  const std::string ffmpeg = find_ffmpeg();
  // A configured path that is empty ends here too, because find_ffmpeg returns it unchanged.
  if (ffmpeg.empty()) return MethodResult::failure("FFmpeg not found in plugin directory");
  const std::optional<StreamFormat> format = stream_format_named(format_name);
  if (!format) return MethodResult::failure("Unsupported transcode format");

  return MethodResult::success({
      {"stream_type", "pipe"},
      {"command", stream_command(ffmpeg, *file_path, seek, *format)},
      {"content_type", stream_content_type(*format)},
  });
}

}  // namespace quillmoor
