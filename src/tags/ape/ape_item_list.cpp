/*
 * Lists an APE tag's items in one common form from two sources: the file's own bytes and TagLib's
 * parse. Both paths build an item from its upper-cased key, then add one entry per text value,
 * recording only whether that value is empty. Any other item type gives a single entry.
 */
#include "tags/ape/ape_item_list.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor::tags {
namespace {

// As APEv2 and TagLib have a key.
bool is_key(std::string_view key) {
  static constexpr std::array<std::string_view, 4> kMarks = {"ID3", "TAG", "OGGS", "MP+"};
  // A mark is refused only as the whole key, in any case: "Tag" fails, "TAGS" passes.
  return key.size() >= 2 && key.size() <= 255 &&
         std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }) &&
         std::find(kMarks.begin(), kMarks.end(), ascii_upper(key)) == kMarks.end();
}

TagItem item_of(std::string upper_key) {
  TagItem item;
  item.field = field_named(
      [&](const NativeItemNames& names) { return ascii_upper(names.ape_item) == upper_key; });
  item.picture = is_ape_picture_key(upper_key);
  // Moved last, since the field lookup and the picture test above still read the key.
  item.key = std::move(upper_key);
  return item;
}

// An entry for each value of a text item, split at its NULs as TagLib splits them: a value
// before each NUL, and the rest after the last one where there is a rest.
void add_values(std::vector<TagItem>& items, const TagItem& item, std::string_view values) {
  const auto add = [&](std::string_view value) {
    items.emplace_back(item).text = value.empty() ? ItemText::empty : ItemText::characters;
  };
  // "a\0\0b" gives three entries, the middle one empty; "a\0" gives one, as nothing follows its
  // NUL.
  std::size_t start = 0;
  for (std::size_t nul; (nul = values.find('\0', start)) != std::string_view::npos;
       start = nul + 1) {
    add(values.substr(start, nul - start));
  }
  if (start < values.size()) add(values.substr(start));
}

}  // namespace

std::vector<TagItem> stored_ape_items(ByteSource& file, const ApeFooter& footer) {
  // Holds offsets, not views, which end with the visit; values are read after the walk, so
  // replaced duplicates cost no read.
  struct Stored {
    ApeItemType type;
    std::uint64_t value_offset, value_length;
  };
  std::map<std::string, Stored> last;  // by upper-cased key
  walk_ape_items(file, footer, [&](const ApeItem& item) {
    // An item without a value is skipped here, so it cannot replace an earlier one with the same
    // key.
    if (item.value_length > 0 && is_key(item.key)) {
      last[ascii_upper(item.key)] = {item.type(), item.value_offset, item.value_length};
    }
  });
  std::vector<TagItem> items;
  for (const auto& [key, stored] : last) {
    const TagItem item = item_of(key);
    if (stored.type != ApeItemType::text) {
      items.push_back(item);
      continue;
    }
    add_values(items, item,
               file.read(stored.value_offset, static_cast<std::size_t>(stored.value_length)));
  }
  return items;
}

std::vector<TagItem> parsed_ape_items(const TagLib::APE::Tag& tag) {
  std::vector<TagItem> items;
  for (const auto& [key, value] : tag.itemListMap()) {
    const TagItem item = item_of(utf8_text(key));
    if (value.type() != TagLib::APE::Item::Text) {
      items.push_back(item);
      continue;
    }
    // A text item without values adds no entry.
    for (const TagLib::String& text : value.values()) {
      TagItem& entry = items.emplace_back(item);
      entry.text = text.isEmpty() ? ItemText::empty : ItemText::characters;
    }
  }
  return items;
}

}  // namespace quillmoor::tags
