/*
 * Moves from header to header by the stored sizes, reading four bytes at each step and leaving the
 * blocks' data unread.
 */
#include "tags/flac/flac_blocks.h"

#include <string>
#include <string_view>

namespace quillmoor::tags {

std::uint64_t walk_flac_blocks(ByteSource& file, std::uint64_t marker,
                               const std::function<bool(const FlacBlock&)>& visit) {
  std::uint64_t next = marker + 4;
  for (bool last = false; !last;) {
    const std::string header = file.read(next, 4);
    if (header.size() != 4) break;
    // The top bit marks the last block and the low seven give the type: 0x84 is a last block of
    // type 4.
    last = static_cast<unsigned char>(header[0]) & 0x80;
    const FlacBlock block{static_cast<unsigned char>(header[0]) & 0x7f, next + 4,
                          big_endian(std::string_view(header).substr(1, 3))};
    next = block.end();
    if (!visit(block)) break;
  }
  return next;
}

}  // namespace quillmoor::tags
