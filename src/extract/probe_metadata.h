// The probe stage of extract_metadata: ffprobe describes the file as one JSON document, from
// which the playing time (while it is zero) and the title, artist, album and description that
// the tags left out are taken, and which then serves the cover from a picture stream. Never
// replaces a value the tags gave; every failure just ends the stage. Keeps nothing between
// calls; safe from any thread (the tool lookups take the settings' locks, none is held while
// ffprobe runs).
#pragma once

#include <string_view>

#include "json/json.h"

namespace quillmoor {

// Finds ffprobe and, when it is there, ffmpeg; runs ffprobe once on `file_path` and fills
// `metadata` from its document. The cover step runs after it when `extract_cover` holds and
// `cover_found` does not, whenever ffprobe gave a document.
void probe_metadata(std::string_view file_path, Json& metadata, bool extract_cover,
                    bool cover_found);

}  // namespace quillmoor
