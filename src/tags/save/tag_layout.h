// Where a tag save may change a file: the byte ranges of its tags and of the few structure fields
// a tag save updates with them (the sizes of enclosing boxes or chunks, MP4 chunk offsets, Ogg
// page numbers), found by our own walk of the container, as TagLib finds them but without it.
// The save check (tags/save/save_check.h) holds every other byte to staying as it was. Internal to
// src/tags; pure functions over a ByteSource (tags/stream/byte_source.h).
#pragma once

#include <cstdint>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// Both versions as the save check compares them, from one walk of each.
struct SaveLayout {
  RewritableRanges ranges;
  // MP4: the chunk offset tables of each version (tags/mp4/mp4_layout.h); empty elsewhere.
  std::vector<std::vector<std::uint64_t>> chunk_offsets_before, chunk_offsets_after;
};

SaveLayout save_layout(Container container, ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
