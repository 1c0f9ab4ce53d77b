// The items of one tag as the save's check of what TagLib read compares them
// (tags/save/unread_items.h): listed once from a walk of the tag's bytes, apart from TagLib, and
// once from TagLib's parse, each item under the key TagLib gives it. Internal to src/tags; plain
// values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tags/tag_model.h"
#include "tags/toolkit/native_keys.h"

namespace quillmoor::tags {

// What an item's value holds.
enum class ItemText {
  unchecked,   // no text, or none looked into (binary data, a compressed frame)
  empty,       // text of no character
  characters,  // text of at least one character
};

struct TagItem {
  std::string key;  // as TagLib keys it, in UTF-8: an ID3v2.4 frame ID, a Vorbis field name...
  std::optional<ItemKey> field;  // the tag model's field it is, where it is one
  bool description = false;      // one of the format's description fields
  bool picture = false;
  ItemText text = ItemText::unchecked;
  // Of a UTF-8 text (Vorbis comments, MP4), its bytes up to the last that is not NUL: in the
  // file, or in TagLib's reading, which ends a text at its first NUL where not patched to keep it.
  std::size_t text_length = 0;
};

// The tag model's field whose native names `is_field` accepts, if any.
std::optional<ItemKey> field_named(const std::function<bool(const NativeItemNames&)>& is_field);

// Whether text bytes in a one-byte encoding (ISO-8859-1, UTF-8) hold a character: any byte
// but NUL, which TagLib takes for the text's end.
bool holds_characters(std::string_view bytes);

// Sets the item's text and text length from its UTF-8 bytes.
void set_utf8_text(TagItem& item, std::string_view bytes);

}  // namespace quillmoor::tags
