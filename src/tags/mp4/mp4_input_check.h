// MP4 files that TagLib 2.0.2 must not read: an item whose data, mean or name box carries a type
// past the end of TagLib's data type enum, or an audio track whose length in milliseconds passes
// TagLib's int. Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

Status check_mp4_input(ByteSource& file);

}  // namespace quillmoor::tags
