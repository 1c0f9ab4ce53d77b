// Where a tag save may change a file: the byte ranges of its tags and of the few structure fields
// a tag save updates with them (the sizes of enclosing boxes or chunks, MP4 chunk offsets, Ogg
// page numbers), found by our own walk of the container, as TagLib finds them but without it.
// The save check (tags/save/save_check.h) holds every other byte to staying as it was. Internal to
// src/tags; pure functions over a ByteSource (tags/stream/byte_source.h).
#pragma once

#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

RewritableRanges rewritable_ranges(Container container, ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
