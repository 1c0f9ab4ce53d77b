// Ogg streams whose granule positions and sample rate would take TagLib's int length or bitrate
// out of range (Vorbis, Opus, Speex). Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

Status check_vorbis_input(ByteSource& file);
Status check_opus_input(ByteSource& file);
Status check_speex_input(ByteSource& file);

}  // namespace quillmoor::tags
