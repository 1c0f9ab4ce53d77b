/*
 * Lists the byte ranges a save may rewrite and adds up the padding among them, both by walking the
 * metadata blocks from the marker.
 */
#include "tags/flac/flac_layout.h"

#include <algorithm>

#include "tags/flac/flac_blocks.h"
#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {

std::vector<ByteRange> flac_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  if (const auto id3v2 = id3v2_at_start(file)) ranges.push_back(*id3v2);
  const auto marker = flac_marker(file);
  if (!marker) return ranges;
  const std::uint64_t end = walk_flac_blocks(file, *marker, [](const FlacBlock&) { return true; });
  ranges.push_back({*marker, std::min(end, file.size()) - *marker});
  // An ID3v1 tag that would start inside the metadata range is left out, so the two never overlap.
  if (const auto id3v1 = id3v1_offset(file); id3v1 && *id3v1 >= ranges.back().end()) {
    ranges.push_back({*id3v1, 128});
  }
  return ranges;
}

TagPadding flac_padding(ByteSource& file) {
  TagPadding padding = id3v2_padding_at_start(file);
  const auto marker = flac_marker(file);
  if (!marker) return padding;
  const std::uint64_t size = file.size();
  walk_flac_blocks(file, *marker, [&](const FlacBlock& block) {
    if (block.type == kFlacPaddingBlock && block.offset < size) {
      // In a 1000-byte file, padding at 900 that claims 400 bytes counts as 100.
      padding += {std::min(block.end(), size) - block.offset, 1};
    }
    return true;
  });
  return padding;
}

}  // namespace quillmoor::tags
