// Before an MP4 is parsed: its first moov announced to the read-ahead, from the top-level box
// headers, so that the box walks read all of it in one go wherever it lies (before the audio or
// after it) however large its tables and cover. Internal to src/tags.
#pragma once

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// Leaves the stream's position where it was.
void expect_mp4_moov(ReadStream& stream);

}  // namespace quillmoor::tags
