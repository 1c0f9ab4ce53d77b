#include "tags/mp4/mp4_item_list.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "tags/mp4/mp4_walk.h"
#include "tags/toolkit/taglib_adapters.h"
#include "text/utf8.h"

namespace quillmoor::tags {
namespace {

constexpr std::string_view kFreeForm = "----";
// Size, name, and a data box's type and locale.
constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kDataHeader = 16;
constexpr std::uint32_t kUtf8Type = 1;

std::uint32_t number(std::string_view bytes) {
  return static_cast<std::uint32_t>(big_endian(bytes.substr(0, 4)));
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string utf8;
  for (const char c : latin1) append_utf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

// An item named `name` (ISO-8859-1, as MP4 names are), under its UTF-8 key.
TagItem item_of(std::string_view name, std::string key) {
  TagItem item;
  item.field = field_named([&](const NativeItemNames& names) { return name == names.mp4_atom; });
  item.description = std::find(std::begin(kMp4DescriptionItems), std::end(kMp4DescriptionItems),
                               name) != std::end(kMp4DescriptionItems);
  item.picture = name == kMp4CoverItem;
  item.key = std::move(key);
  return item;
}

// The boxes in an item's data as TagLib's item factory reads them: a freeform item's mean and name
// first, then data boxes.
struct DataBox {
  std::uint32_t type = 0;
  std::string_view payload;
};

std::vector<DataBox> data_boxes(std::string_view data, bool freeform) {
  std::vector<DataBox> boxes;
  for (std::uint64_t at = 0; at + 12 <= data.size();) {
    const std::uint32_t length = number(data.substr(at));
    if (length < 12) break;
    const std::string_view name = data.substr(at + 4, 4);
    const bool named = freeform && boxes.size() < 2;
    if (name != (!named ? "data" : boxes.empty() ? "mean" : "name")) break;
    const std::uint64_t start = named ? 12 : kDataHeader;
    // TagLib's unsigned length of a box shorter than a data box's header reaches the data's end.
    const std::uint64_t payload = length >= start ? length - start : data.size();
    boxes.push_back({number(data.substr(at + 8)),
                     data.substr(std::min<std::uint64_t>(at + start, data.size()), payload)});
    at += length;
  }
  return boxes;
}

void add_item(std::vector<TagItem>& items, const std::string& name, std::string_view data) {
  const bool freeform = name == kFreeForm;
  std::vector<DataBox> boxes = data_boxes(data, freeform);
  std::string key;
  if (freeform) {
    if (boxes.size() < 3) return;  // TagLib keeps no item without a value
    key = "----:" + std::string(boxes[0].payload) + ":" + std::string(boxes[1].payload);
    boxes.erase(boxes.begin(), boxes.begin() + 2);
  } else if (name == "gnre") {
    // The ID3v1 genre number plus one: TagLib keeps a positive one as the genre item.
    if (boxes.empty() || boxes.front().payload.size() < 2 ||
        static_cast<std::int16_t>(big_endian(boxes.front().payload.substr(0, 2))) <= 0) {
      return;
    }
    key = latin1_to_utf8(native_item_names(ItemKey::genre).mp4_atom);
  } else {
    key = latin1_to_utf8(name);
  }
  const TagItem item =
      item_of(name == "gnre" ? native_item_names(ItemKey::genre).mp4_atom : name, std::move(key));
  for (const DataBox& box : boxes) {
    TagItem& value = items.emplace_back(item);
    if (box.type == kUtf8Type) set_utf8_text(value, box.payload);
  }
}

}  // namespace

std::vector<TagItem> stored_mp4_items(ByteSource& file) {
  std::vector<Mp4Box> item_boxes;
  walk_taglib_ilst_items(file, [&](const Mp4Box& box, const Mp4Box&) { item_boxes.push_back(box); });
  std::vector<TagItem> items;
  for (const Mp4Box& box : item_boxes) {
    // TagLib reads an item's data from past an 8-byte header, whatever its header's size.
    const std::string data =
        file.read(box.offset + kBoxHeader, static_cast<std::size_t>(box.length - kBoxHeader));
    add_item(items, box.name, data);
  }
  return items;
}

std::vector<TagItem> parsed_mp4_items(const TagLib::MP4::Tag& tag) {
  using Type = TagLib::MP4::Item::Type;
  std::vector<TagItem> items;
  for (const auto& [name, value] : tag.itemMap()) {
    const TagItem item = item_of(byte_text(name.data(TagLib::String::Latin1)), utf8_text(name));
    std::size_t count = 1;
    if (value.type() == Type::StringList) {
      for (const TagLib::String& text : value.toStringList()) {
        set_utf8_text(items.emplace_back(item), utf8_text(text));
      }
      continue;
    }
    if (value.type() == Type::ByteVectorList) count = value.toByteVectorList().size();
    if (value.type() == Type::CoverArtList) count = value.toCoverArtList().size();
    items.insert(items.end(), count, item);
  }
  return items;
}

}  // namespace quillmoor::tags
