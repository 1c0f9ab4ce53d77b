// Putting the cover picture a request names into the tag being written. Logs each step.
// Keeps nothing between calls; safe from any thread for separate tags.
#pragma once

#include <string_view>

#include "base/outcome.h"
#include "tags/tag_editor.h"

namespace quillmoor {

// Reads and prepares the cover (write/cover_image.h) and makes it the tag's only front cover:
// checked data also replaces the other standard pictures (types 0-16 and 18-20), unchecked data
// only the front cover. Success too when the cover file does not exist (the tag is unchanged);
// failure when it exists but cannot be opened or read.
Status apply_cover(WritableTag& tag, std::string_view cover_path, std::string_view audio_path);

}  // namespace quillmoor
