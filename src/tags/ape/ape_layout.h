// Where a tag save may change a file whose tag is APE (Monkey's Audio, Musepack, WavPack): the
// APE tag before the ID3v1 tag or at the end (its footer alone where it claims more than the
// file holds before it), and the ID3v1 tag. Internal to src/tags.
#pragma once

#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

std::vector<ByteRange> ape_layout(ByteSource& file);

}  // namespace quillmoor::tags
