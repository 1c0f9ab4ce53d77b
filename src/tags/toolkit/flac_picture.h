// Where the fields of a FLAC picture structure lie, as TagLib's FLAC::Picture parses it: a FLAC
// file's PICTURE block, and base64-encoded, an Ogg comment's METADATA_BLOCK_PICTURE field.
// Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

struct FlacPictureLayout {
  std::uint32_t type = 0;
  ByteRange mime;  // offsets within the structure
  ByteRange description;
  ByteRange data;
};

// From the structure's first bytes `start`, of `size` in all. None where TagLib would not take
// the picture, where its 32-bit sums could wrap (a length larger than the structure), or where
// `start` ends before the image does begin.
std::optional<FlacPictureLayout> flac_picture_layout(std::string_view start, std::uint64_t size);

}  // namespace quillmoor::tags
