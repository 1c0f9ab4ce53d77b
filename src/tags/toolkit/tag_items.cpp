/*
 * Matches native names to the tag model's fields, the first accepted key in kItemKeys order
 * winning, and measures text without its trailing NULs.
 */
#include "tags/toolkit/tag_items.h"

#include <algorithm>

namespace quillmoor::tags {

std::optional<ItemKey> field_named(const std::function<bool(const NativeItemNames&)>& is_field) {
  for (const ItemKey key : kItemKeys) {
    if (is_field(native_item_names(key))) return key;
  }
  return std::nullopt;
}

bool holds_characters(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != '\0'; });
}

// A NUL inside the text counts: "ab\0c\0" gives length 4. Bytes that are all NUL, or none, give
// empty and 0.
void set_utf8_text(TagItem& item, std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of('\0');
  item.text = last == std::string_view::npos ? ItemText::empty : ItemText::characters;
  item.text_length = last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace quillmoor::tags
