// WAV and AIFF files whose rates and frame counts would take TagLib's int sample rate, length or
// bitrate out of range. Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

Status check_wav_input(ByteSource& file);
Status check_aiff_input(ByteSource& file);

}  // namespace quillmoor::tags
