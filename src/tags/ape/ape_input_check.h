// Monkey's Audio files whose header's frame count and sample rate would take TagLib's int length
// or bitrate out of range (an APE stream shorter than about 18 ms counts as such): TagLib may read
// their tags but not their audio properties. Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

Status check_ape_input(ByteSource& file);

}  // namespace quillmoor::tags
