#include <apeitem.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "tags/ape/ape_items.h"
#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// The upper-cased keys of the tag's picture items, each once, in the order they come in.
class PictureKeys {
 public:
  explicit PictureKeys(const TagLib::APE::Tag& tag) : items_(tag.itemListMap()) {}

  void add(std::string_view key) {
    std::string upper = ascii_upper(key);
    if (is_ape_picture_key(upper) && items_.contains(upper) && seen_.insert(upper).second)
      keys_.push_back(std::move(upper));
  }

  // Those not added yet follow in the order of their keys.
  std::vector<std::string> take() && {
    for (const auto& item : items_) add(utf8_text(item.first));
    return std::move(keys_);
  }

 private:
  const TagLib::APE::ItemListMap& items_;
  std::unordered_set<std::string> seen_;
  std::vector<std::string> keys_;
};

// The upper-cased keys of the picture items of `tag`, each once: in the order the walk of
// `file` (the bytes TagLib parsed the tag from) meets them, then those it did not meet.
std::vector<std::string> picture_keys(const TagLib::APE::Tag& tag, tags::ByteSource* file) {
  PictureKeys keys(tag);
  if (file) {
    if (const auto footer = tags::find_ape_footer(*file)) {
      tags::walk_ape_items(*file, *footer, [&](const tags::ApeItem& item) { keys.add(item.key); });
    }
  }
  return std::move(keys).take();
}

class ApeTag final : public Tag {
 public:
  ApeTag(const TagLib::APE::Tag& tag, tags::ByteSource* file) : tag_(tag), file_(file) {}

  TagType type() const override { return TagType::ape; }

  std::optional<std::string> first_text(ItemKey key) const override {
    const TagLib::APE::ItemListMap& items = tag_.itemListMap();
    // TagLib keeps the map's keys upper case.
    const auto found = items.find(native_lookup_key<TagLib::String>(
        key, [](const NativeItemNames& names) { return TagLib::String(names.ape_item).upper(); }));
    if (found == items.end() || found->second.type() != TagLib::APE::Item::Text)
      return std::nullopt;
    const TagLib::StringList values = found->second.values();
    return values.isEmpty() ? std::string() : utf8_text(values.front());
  }

  // In any order, so without the walk for the pictures' order.
  bool has_pictures() const override {
    for (const auto& [key, item] : tag_.itemListMap()) {
      if (is_picture(key, item)) return true;
    }
    return false;
  }

  // A picture item holds a description (often the file name), a NUL, then the image, and no
  // MIME type: the image's own signature gives its kind.
  std::vector<Picture> pictures() const override {
    if (!picture_keys_) picture_keys_ = picture_keys(tag_, file_);
    std::vector<Picture> pictures;
    const TagLib::APE::ItemListMap& items = tag_.itemListMap();
    for (const std::string& key : *picture_keys_) {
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
  static bool is_picture(const TagLib::String& key, const TagLib::APE::Item& item) {
    if (item.type() != TagLib::APE::Item::Binary || !is_ape_picture_key(utf8_text(key)))
      return false;
    const TagLib::ByteVector data = item.binaryData();
    // An empty item's data() is null, which memchr must not be given.
    return !data.isEmpty() && std::memchr(data.data(), '\0', data.size()) != nullptr;
  }

  const TagLib::APE::Tag& tag_;
  tags::ByteSource* file_;  // null: the pictures in the order of their keys
  mutable std::optional<std::vector<std::string>> picture_keys_;  // upper case, in tag order
};

}  // namespace

// TagLib parsed the tag of the same bytes: the walk meets its items in stored order, unless it
// stops short of some (a key whose end lies past the head the walk reads). The walk waits for
// the first call that wants the order.
std::unique_ptr<Tag> make_ape_tag(tags::ByteSource& file, const TagLib::APE::Tag& tag) {
  return std::make_unique<ApeTag>(tag, &file);
}

std::unique_ptr<Tag> make_ape_tag(const TagLib::APE::Tag& tag) {
  return std::make_unique<ApeTag>(tag, nullptr);
}

}  // namespace quillmoor
