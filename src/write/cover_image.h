// Preparing a cover picture for a tag: reading the cover file a request names, telling its MIME
// type, converting it to JPEG where players need that, and checking its data the way the tag
// writer does. Logs each step. Keeps nothing between calls; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillmoor {

inline constexpr int kFrontCoverType = 3;

// The cover file's path: `cover_path` up to its first "#referer=", if any.
std::string_view cover_file_path(std::string_view cover_path);

// "image/png", "image/jpeg", "image/gif", "image/bmp" or "image/tiff" for the known extensions
// of the file name, else "image/" followed by the lower-cased extension (possibly empty).
std::string mime_from_extension(std::string_view file_path);

// The tag writer's checked construction: the MIME type of the data's signature (PNG, JPEG, GIF,
// BMP, TIFF) when the data has at least 8 bytes and begins with one, else why not.
Outcome<std::string> mime_from_signature(std::string_view data);

// True for the audio extensions "m4a", "mp4" and "m4b", letter case aside.
bool is_mp4_family(std::string_view audio_path);

// Whether a cover with this file path and MIME type is converted to JPEG for this audio file.
bool needs_jpeg_conversion(std::string_view file_path, std::string_view mime,
                           std::string_view audio_path);

// A front cover ready for the tag. `checked` pictures carry the MIME type of their signature;
// unchecked ones (data that failed the check) carry the one of the extension or conversion.
struct CoverPicture {
  std::string mime;
  std::string data;
  bool checked = false;
};

// Reads and prepares the cover that `cover_path` names for the audio file at `audio_path`.
// None when nothing exists at the cover file's path (logged, not a failure); a failure when the
// file exists but cannot be opened or read.
Outcome<std::optional<CoverPicture>> prepare_cover(std::string_view cover_path,
                                                   std::string_view audio_path);

}  // namespace quillmoor
