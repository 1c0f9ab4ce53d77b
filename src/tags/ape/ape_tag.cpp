/*
 * Presents a TagLib APE tag through the Tag interface, reading text and pictures from TagLib's
 * parsed item map on request. That map is sorted by key and so loses the stored order. The factory
 * given a file therefore walks the raw item headers once to collect the picture keys in order, and
 * the adapter later looks each key up in the map.
 */
#include <apefooter.h>
#include <apeitem.h>
#include <tfile.h>

#include <cstring>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// Holds a reference to the tag, not a copy, so the TagLib object must outlive this one.
class ApeTag final : public Tag {
 public:
  ApeTag(const TagLib::APE::Tag& tag, std::vector<std::string> picture_keys)
      : tag_(tag), picture_keys_(std::move(picture_keys)) {}

  TagType type() const override { return TagType::ape; }

  std::optional<std::string> first_text(ItemKey key) const override {
    const TagLib::APE::ItemListMap& items = tag_.itemListMap();
    // TagLib keys its item map in upper case, so the name is raised before the lookup.
    const auto found = items.find(TagLib::String(native_item_names(key).ape_item).upper());
    if (found == items.end() || found->second.type() != TagLib::APE::Item::Text)
      return std::nullopt;
    const TagLib::StringList values = found->second.values();
    // A text item without values counts as present but empty, unlike a missing item, which gives
    // nullopt.
    return values.isEmpty() ? std::string() : utf8_text(values.front());
  }

  bool has_pictures() const override {
    const TagLib::APE::ItemListMap& items = tag_.itemListMap();
    for (const std::string& key : picture_keys_) {
      const auto found = items.find(key);
      if (found == items.end() || found->second.type() != TagLib::APE::Item::Binary) continue;
      const TagLib::ByteVector data = found->second.binaryData();
      // Applies the same test as pictures(), a NUL after the description, so the two agree on what
      // counts as a picture, without copying the image into a Picture.
      if (std::memchr(data.data(), '\0', data.size())) return true;
    }
    return false;
  }

  // A picture item holds a description (often the file name), a NUL, then the image, and no
  // MIME type: the image's own signature gives its kind.
  std::vector<Picture> pictures() const override {
    std::vector<Picture> pictures;
    const TagLib::APE::ItemListMap& items = tag_.itemListMap();
    for (const std::string& key : picture_keys_) {
      const auto found = items.find(key);
      if (found == items.end() || found->second.type() != TagLib::APE::Item::Binary) continue;
      const std::string value = byte_text(found->second.binaryData());
      const auto nul = value.find('\0');
      if (nul == std::string::npos) continue;
      Picture& picture = pictures.emplace_back();
      picture.picture_type = ape_picture_type(key);
      picture.description = value.substr(0, nul);
      picture.data = value.substr(nul + 1);
      picture.mime_kind = mime_kind_from_signature(picture.data);
    }
    return pictures;
  }

 private:
  const TagLib::APE::Tag& tag_;
  std::vector<std::string> picture_keys_;  // upper case, in tag order
};

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Walks the item headers of the APE tag at the end of `file` (before an ID3v1 tag, where TagLib
// looks for it too) and returns the upper-cased keys of the picture items in the order stored.
std::vector<std::string> picture_keys_in_tag_order(TagLib::File& file) {
  constexpr TagLib::offset_t kFooterSize = 32;
  std::vector<std::string> keys;
  const TagLib::offset_t length = file.length();
  TagLib::offset_t footer = length - kFooterSize;
  if (length >= 128) {
    file.seek(length - 128);
    // An ID3v1 tag fills the last 128 bytes and pushes the footer forward: in a 1000-byte file it
    // starts at 840 instead of 968.
    if (file.readBlock(3) == "TAG") footer -= 128;
  }
  if (footer < 0) return keys;
  file.seek(footer);
  const TagLib::ByteVector footer_data = file.readBlock(kFooterSize);
  if (!footer_data.startsWith("APETAGEX")) return keys;
  const TagLib::APE::Footer parsed(footer_data);
  const TagLib::offset_t tag_size = parsed.tagSize();
  if (tag_size < kFooterSize || tag_size > footer + kFooterSize) return keys;
  // The tag size covers the items and the footer but not a header, so this lands on the first
  // item. With the footer at 840 and a size of 232, that is 640.
  TagLib::offset_t item = footer + kFooterSize - tag_size;
  for (unsigned int i = 0; i < parsed.itemCount(); ++i) {
    file.seek(item);
    const TagLib::ByteVector head = file.readBlock(8 + 256);
    // The search starts at 8 because the value length and flags before the key can hold zero bytes
    // themselves.
    const int nul = head.size() > 8 ? head.find('\0', 8) : -1;
    if (nul < 0) break;
    const std::string key = ascii_upper(byte_text(head.mid(8, nul - 8)));
    if (key.rfind("COVER ART (", 0) == 0) keys.push_back(key);
    // A key "Title" at item 640 has its NUL at 13; with a 5-byte value the next item starts at 640
    // + 13 + 1 + 5 = 659. The step is at least 9 bytes, so the walk always advances.
    const TagLib::offset_t next = item + nul + 1 + head.toUInt(0, false);
    if (next >= footer) break;
    item = next;
  }
  return keys;
}

}  // namespace

std::unique_ptr<Tag> make_ape_tag(TagLib::File& file, const TagLib::APE::Tag& tag) {
  return std::make_unique<ApeTag>(tag, picture_keys_in_tag_order(file));
}

// Without a file to walk, the keys come in the map's sorted order: "COVER ART (BACK)" precedes
// "COVER ART (FRONT)" however they were stored.
std::unique_ptr<Tag> make_ape_tag(const TagLib::APE::Tag& tag) {
  std::vector<std::string> keys;
  for (const auto& item : tag.itemListMap()) {
    const std::string key = ascii_upper(utf8_text(item.first));
    if (key.rfind("COVER ART (", 0) == 0) keys.push_back(key);
  }
  return std::make_unique<ApeTag>(tag, std::move(keys));
}

}  // namespace quillmoor
