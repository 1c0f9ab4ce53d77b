#include "tags/toolkit/tag_items.h"

#include <algorithm>

namespace quillmoor::tags {

std::optional<ItemKey> field_named(const std::function<bool(const NativeItemNames&)>& is_field) {
  for (const ItemKey key : {ItemKey::track_title, ItemKey::track_artist, ItemKey::album_title,
                            ItemKey::genre, ItemKey::comment}) {
    if (is_field(native_item_names(key))) return key;
  }
  return std::nullopt;
}

bool holds_characters(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != '\0'; });
}

}  // namespace quillmoor::tags
