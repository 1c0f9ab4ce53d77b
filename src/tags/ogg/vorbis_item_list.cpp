/*
 * Lists a Vorbis comment's fields in one form from two sides, the stored bytes and TagLib's parse,
 * so that the two lists can be compared. Both build their items through item_of, which expects the
 * name in upper case, and both give pictures a key but no text. The stored list can also fail,
 * when a comment that is cut short turns out to go on in the bytes after it.
 */
#include "tags/ogg/vorbis_item_list.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/ogg/vorbis_fields.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor::tags {
namespace {

TagItem item_of(std::string upper_name) {
  TagItem item;
  item.field =
      field_named([&](const NativeItemNames& names) { return upper_name == names.vorbis_field; });
  item.description = upper_name == kVorbisDescriptionField;
  item.picture = upper_name == kPictureField;
  // Moved last, as the comparisons above still read the name.
  item.key = std::move(upper_name);
  return item;
}

// Whether the fields that `comment` cuts short, all that its count names, lie whole in the rest of
// `source`.
bool fields_go_on(ByteSource& source, const ByteRange& comment) {
  // Capped because walk_vorbis_fields calls a longer range whole without visiting it, which would
  // pass here for fields that go on.
  const std::uint64_t rest = std::min<std::uint64_t>(source.size() - comment.offset, UINT32_MAX);
  if (rest <= comment.length) return false;
  return walk_vorbis_fields(source, {comment.offset, rest},
                            [](const VorbisField&) { return true; }) == VorbisFieldsEnd::whole;
}

}  // namespace

Outcome<std::vector<TagItem>> stored_vorbis_fields(ByteSource& source, const ByteRange& comment) {
  std::vector<TagItem> items;
  const VorbisFieldsEnd end = walk_vorbis_fields(source, comment, [&](const VorbisField& field) {
    std::optional<std::string> name = vorbis_field_name(source, field);
    if (!name ||
        !std::all_of(name->begin(), name->end(), [](char c) { return c >= 0x20 && c <= 0x7d; })) {
      return true;
    }
    // The name is followed by a "=" here, so this cannot go below zero: "ARTIST=Abc" gives 10 - 6
    // - 1 = 3, and the value starts 7 bytes in.
    const std::uint64_t value_length = field.length - name->size() - 1;
    if (value_length == 0) return true;
    const std::string upper = ascii_upper(*name);
    TagItem& item = items.emplace_back(item_of(upper == kCoverArtField ? kPictureField : upper));
    if (!item.picture) {
      const std::string value = source.read(field.offset + field.length - value_length,
                                            static_cast<std::size_t>(value_length));
      set_utf8_text(item, value);
    }
    return true;
  });
  if (end == VorbisFieldsEnd::cut && fields_go_on(source, comment)) {
    return Outcome<std::vector<TagItem>>::failure(
        "the Vorbis comment's fields go on past the end of its " + std::to_string(comment.length) +
        " bytes, where other readers read them: the tag library reads none of them, and a save "
        "would drop them");
  }
  return Outcome<std::vector<TagItem>>::success(std::move(items));
}

std::vector<TagItem> parsed_vorbis_fields(TagLib::Ogg::XiphComment& comment) {
  std::vector<TagItem> items;
  for (const auto& [name, values] : comment.fieldListMap()) {
    for (const TagLib::String& value : values) {
      set_utf8_text(items.emplace_back(item_of(utf8_text(name))), utf8_text(value));
    }
  }
  // XiphComment keeps decoded pictures out of its field map, so they are added here, one item
  // each.
  for (std::size_t i = 0; i < comment.pictureList().size(); ++i) {
    items.push_back(item_of(kPictureField));
  }
  return items;
}

}  // namespace quillmoor::tags
