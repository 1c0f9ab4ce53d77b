// Before an Ogg Vorbis, Opus or Speex file is parsed: its comment packet announced to the
// read-ahead, its length reckoned from the comments' own length fields in the first bytes of the
// packet, so that TagLib's walk over the packet's pages (many of them where a picture is held in
// METADATA_BLOCK_PICTURE) reads it in one go. Internal to src/tags.
#pragma once

#include <cstddef>

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// `prefix` is the length of the codec's mark before the comments ("\3vorbis" 7, "OpusTags" 8,
// Speex 0). Leaves the stream's position where it was.
void expect_ogg_comment_packet(ReadStream& stream, std::size_t prefix);

}  // namespace quillmoor::tags
