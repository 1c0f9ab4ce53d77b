#include "tags/ape/ape_read_plan.h"

#include <string>

#include "tags/ape/ape_items.h"
#include "tags/toolkit/native_keys.h"

namespace quillmoor::tags {
namespace {

// Past an image's file name: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptPictureStart = 4096;

// A binary picture item's value: a file name within the item's head, its NUL, the image.
void skip_picture(const ApeItem& item, ReadAhead& reads) {
  if (item.type() != ApeItemType::binary || !is_ape_picture_key(item.key)) return;
  const std::size_t value_at = item.value_offset - item.offset;
  const std::size_t name_end = item.head.find('\0', value_at);
  if (name_end == std::string_view::npos || name_end >= value_at + item.value_length) return;
  const std::uint64_t kept = item.offset + name_end + 1 + kKeptPictureStart;
  const std::uint64_t end = item.value_offset + item.value_length;
  if (kept < end) reads.skip(kept, end - kept);
}

}  // namespace

void skip_ape_pictures(ReadStream& stream) {
  const auto footer = find_ape_footer(stream);
  if (!footer || stream.reads().fetched_whole(footer->end() - footer->held(), footer->end()))
    return;
  walk_ape_items(stream, *footer, [&](const ApeItem& item) { skip_picture(item, stream.reads()); });
}

}  // namespace quillmoor::tags
