#include "tags/ape/ape_items.h"

#include <algorithm>
#include <string>

#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {
namespace {

// TagLib's least item: value length, flags, a key's first byte and its NUL, a value's byte.
constexpr std::uint64_t kLeastItem = 11;
// What an item's head is read as first: the usual key and picture file name fit, so that the
// many items of a tag cost no copy of kApeItemHead bytes each.
constexpr std::size_t kItemGlance = 64;

std::uint32_t field(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(little_endian(bytes.substr(at, 4)));
}

// Whether the item whose head (key included) is `head` is a binary one whose value has no NUL
// within it: a picture's file name ends at that NUL.
bool binary_value_unended(std::string_view head, std::size_t key_end) {
  ApeItem item;
  item.flags = field(head, 4);
  return item.type() == ApeItemType::binary &&
         head.find('\0', key_end + 1) == std::string_view::npos;
}

}  // namespace

std::optional<ApeFooter> find_ape_footer(ByteSource& file) {
  const std::uint64_t end = id3v1_offset(file).value_or(file.size());
  // No room before the end: TagLib's seek there fails, and no footer is taken.
  if (end < kApeFooterSize) return std::nullopt;
  const std::string footer = file.read(end - kApeFooterSize, kApeFooterSize);
  if (footer.size() != kApeFooterSize || footer.compare(0, 8, "APETAGEX") != 0) return std::nullopt;
  return ApeFooter{end - kApeFooterSize, field(footer, 12), field(footer, 16), field(footer, 20)};
}

void write_empty_ape_footer(TagLib::IOStream& stream, const ApeFooter& footer) {
  // The tag size (the footer alone), the item count and the flags, without the header's.
  const std::uint32_t flags = footer.flags & ~kApeHasHeaderFlag;
  TagLib::ByteVector fields = TagLib::ByteVector::fromUInt(kApeFooterSize, false);
  fields.append(TagLib::ByteVector::fromUInt(0, false));
  fields.append(TagLib::ByteVector::fromUInt(flags, false));
  stream.seek(static_cast<TagLib::offset_t>(footer.offset + 12));
  stream.writeBlock(fields);
}

void walk_ape_items(ByteSource& file, const ApeFooter& footer,
                    const std::function<void(const ApeItem&)>& visit) {
  // TagLib reads no items of a tag larger than the file; one that would start before the file
  // is not followed either.
  const std::uint64_t tag_size = footer.tag_size;
  if (tag_size <= kApeFooterSize || tag_size > file.size() || tag_size > footer.end()) {
    return;
  }
  const std::uint64_t items = footer.end() - tag_size;
  const std::uint64_t items_size = tag_size - kApeFooterSize;
  if (items_size < kLeastItem) return;
  std::uint64_t at = 0;  // within the items
  std::string head;
  for (std::uint32_t i = 0; i < footer.item_count && at <= items_size - kLeastItem; ++i) {
    const auto read_head = [&](std::size_t length) {
      file.read_into(items + at,
                     static_cast<std::size_t>(std::min<std::uint64_t>(length, items_size - at)),
                     head);
      return head.find('\0', 8);
    };
    std::size_t key_end = read_head(kItemGlance);
    if (head.size() == kItemGlance &&
        (key_end == std::string::npos || binary_value_unended(head, key_end))) {
      key_end = read_head(kApeItemHead);
    }
    if (key_end == std::string::npos) return;
    const std::uint64_t value_length = field(head, 0);
    if (value_length >= items_size || at > items_size - value_length) return;
    ApeItem item;
    item.offset = items + at;
    item.key = std::string_view(head).substr(8, key_end - 8);
    item.flags = field(head, 4);
    item.value_offset = item.offset + key_end + 1;
    item.value_length = std::min(value_length, items + items_size - item.value_offset);
    item.head = head;
    visit(item);
    at += key_end + 1 + value_length;
  }
}

}  // namespace quillmoor::tags
