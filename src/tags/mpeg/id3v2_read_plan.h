// Before an ID3v2 tag is parsed for its text alone: the picture data of its APIC (v2.3, v2.4)
// and PIC (v2.2) frames marked skipped in the read-ahead, so that reading the tag does not copy
// the images. The frames are walked as TagLib's tag parser walks them; a tag whose frames it
// might not find at the same places (whole-tag unsynchronisation, an extended header) has
// nothing marked, nor have the frames after a v2.4 frame whose size TagLib might take for a plain
// integer, nor a frame that is compressed, encrypted, unsynchronised or grouped. The first 4 KiB
// of each picture stay readable. Internal to src/tags.
#pragma once

#include <cstdint>
#include <string_view>

#include "tags/stream/byte_source.h"
#include "tags/stream/read_ahead.h"
#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// A frame's header as TagLib's ID3v2::Frame::Header reads it from the header's bytes alone
// (`head`: 6 bytes for v2.2, 10 for v2.3 and v2.4), without its objects.
struct Id3v2FrameHead {
  std::string_view id;
  std::uint32_t size = 0;
  // Neither compressed, encrypted, unsynchronised, with a data length indicator, nor grouped.
  bool plain = true;
};
Id3v2FrameHead id3v2_frame_head(std::string_view head, unsigned version);

// The tag whose header is at `offset` of `bytes` (the file `reads` reads).
void skip_id3v2_pictures(ByteSource& bytes, std::uint64_t offset, ReadAhead& reads);

// The tag at the start of the file, where MPEG and ADTS files keep it. Leaves the stream's
// position where it was.
void skip_id3v2_pictures_at_start(ReadStream& stream);

}  // namespace quillmoor::tags
