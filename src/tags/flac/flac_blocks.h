// The metadata blocks of a FLAC file, walked as TagLib's reader walks them: from the "fLaC"
// marker, block by block by the sizes their headers give, up to the one marked last or a header
// the file ends within. Internal to src/tags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

inline constexpr int kFlacPaddingBlock = 1;

struct FlacBlock {
  int type = 0;
  std::uint64_t offset = 0;  // of the block's data, past its 4-byte header
  std::uint64_t length = 0;  // of its data, as its header gives it (it may run past the file)

  std::uint64_t end() const { return offset + length; }
};

// Shows `visit` each block after the marker at `marker`, until it returns false; returns where the
// walk ended: the end of the last block shown (past the marker without one). One block at a
// time, so that a file of countless empty blocks costs no memory.
std::uint64_t walk_flac_blocks(ByteSource& file, std::uint64_t marker,
                               const std::function<bool(const FlacBlock&)>& visit);

// Where TagLib finds the "fLaC" marker: after an ID3v2 tag at the start, if any.
std::optional<std::uint64_t> flac_marker(ByteSource& file);

// The bytes of the VORBIS_COMMENT block TagLib parses, the first one that is not empty, as far as
// the file holds it.
std::optional<ByteRange> flac_comment_block_range(ByteSource& file);

}  // namespace quillmoor::tags
