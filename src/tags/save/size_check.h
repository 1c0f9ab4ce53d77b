// The guard that a save never grows a file past what it writes: the new version may be larger than
// the old one by no more than its new tags (covers included) and the usual 1024 bytes of padding
// in each place the tags pad. TagLib keeps an old tag's space where the new tag fits in it, and
// takes a tag's claimed size for that space: where a claim escaped its bound (tags/save/
// claim_bounds.h), the save would write it out as padding, megabytes of it. Measured on the new
// version's layout: the bytes its tags take (tags/save/tag_layout.h) and, of those, their padding.
// Internal to src/tags.
#pragma once

#include <cstdint>
#include <vector>

#include "base/outcome.h"
#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// The padding each tag gets when it is laid out anew.
inline constexpr std::uint64_t kUsualPadding = 1024;

// Fails, saying by how much, when `after` (whose tags lie in `after_ranges`) outgrows `before` by
// more than its tags and their padding allow.
Status check_save_size(Container container, ByteSource& before, ByteSource& after,
                       const std::vector<ByteRange>& after_ranges);

}  // namespace quillmoor::tags
