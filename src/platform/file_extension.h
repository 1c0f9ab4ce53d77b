// The lower-cased extension of a path's file name, by which writing chooses the tag type, the
// MP4 family, a cover's MIME type, and extraction its format. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// The text after the last "." of the last path component ('/' and '\' both separate), lower-cased
// by the full Unicode rules; empty when the name has no extension.
std::string lower_extension(std::string_view path);

}  // namespace quillmoor
