// The frames of an ID3v2 tag as the save's check of what TagLib read lists them
// (tags/toolkit/tag_items.h). Internal to src/tags.
#pragma once

#include <id3v2tag.h>

#include <cstdint>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/tag_items.h"

namespace quillmoor::tags {

// The frames with content of the tag whose header is at `offset` of `file`, walked from its
// bytes as each version lays them out, apart from TagLib: ID3v2.2's 6-byte frame headers, the
// whole tag unsynchronised (v2.2, v2.3) or each frame (v2.4), the extended header's size as each
// version counts it, the flag bytes ahead of a frame's data (grouping, encryption, compression,
// data length), and in ID3v2.4 the frame sizes read as plain integers where that reading walks
// the tag further, as iTunes' old writer stored them. Each frame is keyed by the ID3v2.4 ID TagLib
// reads it under (ID3v2.2 names ended by a NUL or a space in later versions included), and its
// text is looked into unless it is compressed or encrypted. Left out, as by every reader: frames
// of size 0, frames whose ID is none, the ID3v2.2 and 2.3 frames ID3v2.4 has no place for, and
// frames whose flags ask an editor to discard them. None where there is no tag of a supported
// version or its size is not synch-safe (TagLib then reads none either).
std::vector<TagItem> stored_id3v2_frames(ByteSource& file, std::uint64_t offset);

// The frames a save of `tag` writes: those with a four-letter ID that TagLib does not discard.
std::vector<TagItem> parsed_id3v2_frames(const TagLib::ID3v2::Tag& tag);

}  // namespace quillmoor::tags
