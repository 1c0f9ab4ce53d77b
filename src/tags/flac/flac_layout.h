// Where a tag save may change a FLAC file: what TagLib's FLAC save writes again, the ID3v2 tag in
// front, the "fLaC" marker with every metadata block after it, and an ID3v1 tag at the end.
// Internal to src/tags.
#pragma once

#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

std::vector<ByteRange> flac_layout(ByteSource& file);
// The padding of the ID3v2 tag in front and the PADDING blocks.
TagPadding flac_padding(ByteSource& file);

}  // namespace quillmoor::tags
