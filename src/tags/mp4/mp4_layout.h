// Where a tag save may change an MP4 file, found by walking the boxes the way TagLib parses them:
// the first moov's header, its udta (which holds meta and ilst), free and skip boxes beside it,
// the entries of its chunk offset tables, and the track fragment headers; and the chunk offsets
// themselves, from the same walk. Internal to src/tags.
#pragma once

#include <cstdint>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

struct Mp4Layout {
  std::vector<ByteRange> ranges;
  // The entries of each stco and co64 table in the first moov box, tables in file order: the
  // offsets of the audio chunks, which a save that moves the audio must follow.
  std::vector<std::vector<std::uint64_t>> chunk_offsets;
};

Mp4Layout mp4_layout(ByteSource& file);
// The padding in the first moov: its free and skip boxes, at any depth (TagLib pads the ilst with
// one beside it in the meta box).
TagPadding mp4_padding(ByteSource& file);

}  // namespace quillmoor::tags
