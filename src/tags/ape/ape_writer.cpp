#include <apeitem.h>

#include <map>
#include <string>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/tag_writers.h"

namespace quillmoor {
namespace {

// The tag's items as bytes, by name.
std::map<std::string, std::string> item_bytes(const TagLib::APE::Tag& tag) {
  std::map<std::string, std::string> items;
  for (const auto& [name, item] : tag.itemListMap()) {
    const TagLib::ByteVector bytes = item.render();
    items.emplace(name.to8Bit(true), std::string(bytes.data(), bytes.size()));
  }
  return items;
}

class ApeWriter final : public TagWriter {
 public:
  explicit ApeWriter(TagLib::APE::Tag& tag) : tag_(tag), first_(item_bytes(tag)) {}

  bool changed() const override { return item_bytes(tag_) != first_; }

  void remove_items(ItemKey key) override { tag_.removeItem(native_item_names(key).ape_item); }

  // TagLib writes no APE item whose value is empty, though it would count one in the footer: an
  // empty text leaves the item removed.
  void insert_text(ItemKey key, const std::string& text) override {
    if (text.empty()) return;
    const char* name = native_item_names(key).ape_item;
    tag_.setItem(name, TagLib::APE::Item(name, TagLib::StringList(utf8_string(text))));
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    for (std::uint32_t type = 0; type < kApePictureTypeCount; ++type) {
      if (matches(type)) tag_.removeItem(ape_picture_key(type));
    }
  }

  // One item per type: a new picture replaces the one of its type. The value is the
  // description, a NUL, and the image.
  void add_picture(const Picture& picture) override {
    const char* key = ape_picture_key(picture.picture_type);
    if (!key) return;
    TagLib::ByteVector value = byte_vector(picture.description);
    value.append('\0');
    value.append(byte_vector(picture.data));
    tag_.setItem(key, TagLib::APE::Item(key, value, true));
  }

  void clear() override { remove_every_item(tag_, tag_.itemListMap()); }

 private:
  TagLib::APE::Tag& tag_;
  const std::map<std::string, std::string> first_;
};

}  // namespace

std::unique_ptr<TagWriter> make_ape_writer(TagLib::APE::Tag& tag) {
  return std::make_unique<ApeWriter>(tag);
}

}  // namespace quillmoor
