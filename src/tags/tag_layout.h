// Where a tag save may change a file: the byte ranges of its tags and of the few structure fields
// a tag save updates with them (the sizes of enclosing boxes or chunks, MP4 chunk offsets, Ogg
// page numbers), found by our own walk of the container, as TagLib finds them but without it.
// The save check (tags/save_check.h) holds every other byte to staying as it was. Internal to
// src/tags; pure functions over a ByteSource (tags/byte_source.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  std::uint64_t end() const { return offset + length; }
  bool operator==(const ByteRange&) const = default;
};

// The ranges of the old and the new version of a file that saving its tags may have rewritten,
// each list in file order and without overlaps. Where the old version has no tag, the new one's
// tag is a range the old one lacks.
struct RewritableRanges {
  std::vector<ByteRange> before;
  std::vector<ByteRange> after;
};
RewritableRanges rewritable_ranges(Container container, ByteSource& before, ByteSource& after);

// The entries of each stco and co64 table in the first moov box of an MP4 file, tables in file
// order: the offsets of the audio chunks, which a save that moves the audio must follow.
std::vector<std::vector<std::uint64_t>> mp4_chunk_offsets(ByteSource& file);

}  // namespace quillmoor::tags
