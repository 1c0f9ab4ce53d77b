/*
 * Hides a FLAC metadata block by rewriting the one header byte that holds its type, so every size
 * and offset stays valid.
 */
#include "tags/flac/flac_block_mask.h"

#include <tbytevector.h>

#include "tags/flac/flac_blocks.h"

namespace quillmoor::tags {
namespace {

constexpr char kLastBlockFlag = '\x80';

}  // namespace

void mask_as_padding(TagLib::IOStream& stream, const ByteRange& block) {
  const TagLib::offset_t position = stream.tell();
  const auto header = static_cast<TagLib::offset_t>(block.offset) - 4;
  stream.seek(header);
  const TagLib::ByteVector flags = stream.readBlock(1);
  if (flags.size() == 1) {
    stream.seek(header);
    // A last block of type 4, 0x84, becomes 0x81.
    stream.writeBlock(
        TagLib::ByteVector(1, static_cast<char>((flags[0] & kLastBlockFlag) | kFlacPaddingBlock)));
  }
  stream.seek(position);
}

}  // namespace quillmoor::tags
