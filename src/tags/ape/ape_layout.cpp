#include "tags/ape/ape_layout.h"

#include "tags/ape/ape_items.h"
#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {

std::vector<ByteRange> ape_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  const auto id3v1 = id3v1_offset(file);
  if (const auto footer = find_ape_footer(file)) {
    ranges.push_back({footer->end() - footer->held(), footer->held()});
  } else {
    // A new APE tag goes where the ID3v1 tag starts, or at the end.
    ranges.push_back({id3v1.value_or(file.size()), 0});
  }
  if (id3v1) ranges.push_back({*id3v1, 128});
  return ranges;
}

}  // namespace quillmoor::tags
