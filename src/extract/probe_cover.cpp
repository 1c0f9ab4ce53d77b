/*
 * Finds the first picture stream in an ffprobe document and gets a cover file for it into the
 * audio file's folder. The stream's codec picks the file extension, a cover already in the folder
 * is preferred, and otherwise ffmpeg copies the picture out through place_cover_file. Each early
 * return leaves the metadata as it was, except where an existing cover is recorded.
 */
#include "extract/probe_cover.h"

#include <string>
#include <string_view>

#include "extract/cover_files.h"
#include "platform/path_rules.h"
#include "platform/process.h"
#include "tools/ffmpeg_commands.h"

namespace quillmoor {
namespace {

// Only these exact kinds count: not 1.0, not true.
bool is_attached_picture(const Json& stream) {
  const auto disposition = stream.find("disposition");
  if (disposition == stream.end() || !disposition->is_object()) return false;
  const auto flag = disposition->find("attached_pic");
  if (flag == disposition->end()) return false;
  return (flag->is_number_integer() && *flag == 1) || (flag->is_string() && *flag == "1");
}

// Null for a missing member and for one that is not a string, so callers need a single check. The
// pointer refers into `object` and lives no longer than it.
const std::string* string_member(const Json& object, const char* key) {
  const auto member = object.find(key);
  return member != object.end() && member->is_string() ? member->get_ptr<const std::string*>()
                                                       : nullptr;
}

// The attached-picture flag is enough whatever the codec. Without it, only a video stream of MJPEG
// or PNG counts, so an ordinary film track is not taken for a cover.
bool is_picture_stream(const Json& stream) {
  if (!stream.is_object()) return false;
  if (is_attached_picture(stream)) return true;
  const std::string* type = string_member(stream, "codec_type");
  const std::string* codec = string_member(stream, "codec_name");
  return type && *type == "video" && codec && (*codec == "mjpeg" || *codec == "png");
}

const Json* first_picture_stream(const Json& document) {
  if (!document.is_object()) return nullptr;
  const auto streams = document.find("streams");
  if (streams == document.end() || !streams->is_array()) return nullptr;
  for (const Json& stream : *streams) {
    if (is_picture_stream(stream)) return &stream;
  }
  return nullptr;
}

// An unknown or absent codec falls back to "jpg", which an attached picture can reach because its
// flag is accepted without looking at the codec.
std::string_view extension_for_codec(const std::string* codec) {
  if (codec && *codec == "png") return "png";
  if (codec && *codec == "webp") return "webp";
  return "jpg";
}

}  // namespace

void cover_from_probe(std::string_view file_path, const Json& probe_document,
                      std::string_view ffmpeg, Json& metadata) {
  const Json* stream = first_picture_stream(probe_document);
  if (!stream) return;
  const std::string_view extension = extension_for_codec(string_member(*stream, "codec_name"));
  const auto folder = parent_folder(file_path);
  if (!folder) return;
  // Asked only after a picture stream was found: a file without one gets no "cover_url" here, even
  // when its folder holds a cover.
  if (auto existing = find_existing_cover(*folder)) {
    metadata["cover_url"] = std::move(*existing);
    return;
  }
  std::string target = join_path(*folder, "cover." + std::string(extension));
  // ffmpeg writes a temporary file that becomes the cover only when it succeeded: a failed run
  // must not leave a file that every later request in the folder would take for the cover.
  const auto copy_picture = [&](const std::string& temporary) {
    const auto exit_code =
        run_sharing_streams(cover_copy_command(ffmpeg, file_path, extension, temporary));
    return exit_code == 0;
  };
  if (place_cover_file(*folder, target, "", copy_picture))
    metadata["cover_url"] = std::move(target);
}

}  // namespace quillmoor
