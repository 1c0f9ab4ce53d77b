// Where a tag save may change an Ogg stream: the pages of its comment packet, which TagLib
// paginates anew, and where their count changes, the numbers and checksums of every page after
// them. The two versions decide together. Internal to src/tags.
#pragma once

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

RewritableRanges ogg_layout(ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
