// The cover from an attached-picture stream: the probe document names the stream, ffmpeg copies
// it out into a cover file next to the audio file. Keeps nothing between calls; safe from any
// thread (requests writing covers into one folder at once are not coordinated, but a cover file
// appears whole or not at all).
#pragma once

#include <string_view>

#include "json/json.h"

namespace quillmoor {

// Sets "cover_url" of `metadata` when `probe_document` has a picture stream (an attached picture
// by its disposition, or a video stream of MJPEG or PNG) and the folder of `file_path` has a
// cover file already, or gets one from `ffmpeg` (the path find_ffmpeg gave, possibly empty).
// The new file is "cover." plus "png", "webp" or "jpg" by the stream's codec. When ffmpeg cannot
// start, exits with a code other than 0 or writes nothing, no file is left and nothing is set.
void cover_from_probe(std::string_view file_path, const Json& probe_document,
                      std::string_view ffmpeg, Json& metadata);

}  // namespace quillmoor
