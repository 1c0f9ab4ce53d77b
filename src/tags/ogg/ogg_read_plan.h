// Before an Ogg Vorbis, Opus or Speex file is parsed: its comment packet announced to the
// read-ahead, its length reckoned from the comments' own length fields in the first bytes of the
// packet, so that TagLib's walk over the packet's pages (many of them where a picture is held in
// METADATA_BLOCK_PICTURE) reads it in one go; then the comment's fields walked where the pages
// hold them, for what the Vorbis tag needs besides TagLib's parse. Internal to src/tags.
#pragma once

#include <cstddef>

#include "tags/ogg/vorbis_tag.h"
#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// `prefix` is the length of the codec's mark before the comments ("\3vorbis" 7, "OpusTags" 8,
// Speex 0). With `skip_pictures`, where the walk can list every picture field as TagLib would,
// TagLib is kept from decoding their base64: each field's name reads to it as zeros, a name it
// discards the field for, and the pictures come back listed undecoded, in the comment's order.
// Nothing walked where TagLib finds no comment packet. Leaves the stream's position where it was.
VorbisCommentWalk plan_ogg_comment_reads(ReadStream& stream, std::size_t prefix,
                                         bool skip_pictures);

}  // namespace quillmoor::tags
