/*
 * Steps through FLAC metadata from header to header and hands each block to a callback that can
 * end the walk; the comment lookup is such a callback.
 */
#include "tags/flac/flac_blocks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {
namespace {

constexpr int kVorbisCommentBlock = 4;

}  // namespace

std::uint64_t walk_flac_blocks(ByteSource& file, std::uint64_t marker,
                               const std::function<bool(const FlacBlock&)>& visit) {
  std::uint64_t next = marker + 4;
  for (bool last = false; !last;) {
    const std::string header = file.read(next, 4);
    if (header.size() != 4) break;
    last = static_cast<unsigned char>(header[0]) & 0x80;
    // With the marker at 0, a header 84 00 01 00 gives type 4, data at 8 and length 256, and the
    // walk ends at 264.
    const FlacBlock block{static_cast<unsigned char>(header[0]) & 0x7f, next + 4,
                          big_endian(std::string_view(header).substr(1, 3))};
    // Set before the visit, so a block that stops the walk still counts in the result.
    next = block.end();
    if (!visit(block)) break;
  }
  return next;
}

std::optional<std::uint64_t> flac_marker(ByteSource& file) {
  const auto id3v2 = id3v2_at_start(file);
  return find(file, "fLaC", id3v2 ? id3v2->end() : 0);
}

std::optional<ByteRange> flac_comment_block_range(ByteSource& file) {
  const auto marker = flac_marker(file);
  if (!marker) return std::nullopt;
  std::optional<ByteRange> comment;
  walk_flac_blocks(file, *marker, [&](const FlacBlock& block) {
    if (block.type != kVorbisCommentBlock || block.length == 0) return true;
    // Clamped, and zero for a block starting past the file's end, so the subtraction cannot wrap.
    const std::uint64_t end = std::min(block.end(), file.size());
    comment = ByteRange{block.offset, end > block.offset ? end - block.offset : 0};
    return false;
  });
  return comment;
}

}  // namespace quillmoor::tags
