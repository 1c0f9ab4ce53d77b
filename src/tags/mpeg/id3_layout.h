// Where ID3 tags lie in a file, as TagLib finds them: an ID3v2 tag at the start and an ID3v1 tag
// in the last 128 bytes. MPEG and ADTS files hold nothing else a tag save rewrites; FLAC and APE
// files may carry them around their own tags. Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// The ID3v2 tag at the start as far as the file holds it (mpeg/id3v2_space.h), with the ID3v2
// tags right after it, which TagLib reads as its padding.
std::optional<ByteRange> id3v2_at_start(ByteSource& file);
// As TagLib's Utils::findID3v1: in a file of 131 bytes or more, "TAG" 128 bytes before the end
// unless it is the one of an APE footer's "APETAGEX"; in a shorter one, "TAG" there alone.
std::optional<std::uint64_t> id3v1_offset(ByteSource& file);

// The ID3v2 tag at the start, or where a new one goes.
std::vector<ByteRange> mpeg_layout(ByteSource& file);
// The padding of the ID3v2 tag at the start.
TagPadding id3v2_padding_at_start(ByteSource& file);

}  // namespace quillmoor::tags
