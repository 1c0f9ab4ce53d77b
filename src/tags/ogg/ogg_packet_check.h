// The part of the save check that bytes cannot make for Ogg: the pages TagLib lays out anew with
// the comment (tags/ogg/ogg_layout.h) hold every other packet that was on them, byte for byte and
// in order (the Vorbis setup header among them), in the same logical stream and ending at the same
// granule position. The pages after them are held to their bytes by the save check itself.
// Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

// Fails, naming what changed, when the rewritten pages lost, changed or added a packet other
// than the comment.
Status check_ogg_packets_kept(ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
