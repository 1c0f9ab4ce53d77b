// Files whose audio properties TagLib 2.0.2 would compute out of the range of its int fields
// (the length in milliseconds, the bitrate) from sample rates and sample counts that a file sets
// as it likes. That is undefined behaviour inside TagLib, so such files are refused before TagLib
// reads them. Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

// Fails, saying why, for a file TagLib must not read as `container`.
Status check_audio_properties(Container container, ByteSource& file);

}  // namespace quillmoor::tags
