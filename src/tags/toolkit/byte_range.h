// Byte ranges of one version of a file, as the save's guards speak of them: where its tags and
// the structure fields saved with them lie. Plain values.
#pragma once

#include <cstdint>
#include <vector>

namespace quillmoor::tags {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  std::uint64_t end() const { return offset + length; }
  bool operator==(const ByteRange&) const = default;
};

// The ranges of the old and the new version of a file that saving its tags may have rewritten,
// each list in file order and without overlaps. Where the old version has no tag, the new one's
// tag is a range the old one lacks.
struct RewritableRanges {
  std::vector<ByteRange> before;
  std::vector<ByteRange> after;
};

// The padding inside one version's tags: the bytes that hold no item and are there for later edits
// (an ID3v2 tag's zero bytes after its frames, FLAC PADDING blocks, MP4 free boxes, without the
// headers of blocks and boxes), and in how many places it lies.
struct TagPadding {
  std::uint64_t bytes = 0;
  std::uint64_t areas = 0;

  TagPadding& operator+=(const TagPadding& other) {
    bytes += other.bytes;
    areas += other.areas;
    return *this;
  }
};

}  // namespace quillmoor::tags
