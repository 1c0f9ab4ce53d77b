#include <apeitem.h>

#include <array>
#include <optional>

#include "tags/tag_writers.h"

namespace quillmoor {
namespace {

const char* item_name(ItemKey key) {
  switch (key) {
    case ItemKey::track_title:
      return "Title";
    case ItemKey::track_artist:
      return "Artist";
    case ItemKey::album_title:
      return "Album";
    case ItemKey::genre:
      return "Genre";
    case ItemKey::comment:
      return "Comment";
  }
  return "Comment";
}

// APE pictures are items keyed by their type; types beyond 20 have no key and cannot be stored.
constexpr std::array<const char*, 21> kPictureKeys = {
    "Cover Art (Other)",        "Cover Art (Png Icon)",    "Cover Art (Icon)",
    "Cover Art (Front)",        "Cover Art (Back)",        "Cover Art (Leaflet)",
    "Cover Art (Media)",        "Cover Art (Lead Artist)", "Cover Art (Artist)",
    "Cover Art (Conductor)",    "Cover Art (Band)",        "Cover Art (Composer)",
    "Cover Art (Lyricist)",     "Cover Art (Studio)",      "Cover Art (Recording)",
    "Cover Art (Performance)",  "Cover Art (Movie Scene)", "Cover Art (Colored Fish)",
    "Cover Art (Illustration)", "Cover Art (Band Logo)",   "Cover Art (Publisher Logo)"};

class ApeWriter final : public WritableTag {
 public:
  explicit ApeWriter(TagLib::APE::Tag& tag) : tag_(tag) {}

  void remove_items(ItemKey key) override { tag_.removeItem(item_name(key)); }

  // TagLib does not write an APE item whose value is empty: an empty text leaves it removed.
  void insert_text(ItemKey key, const std::string& text) override {
    tag_.setItem(item_name(key),
                 TagLib::APE::Item(item_name(key),
                                   TagLib::StringList(TagLib::String(text, TagLib::String::UTF8))));
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    for (std::uint32_t type = 0; type < kPictureKeys.size(); ++type) {
      if (matches(type)) tag_.removeItem(kPictureKeys[type]);
    }
  }

  // One item per type: a new picture replaces the one of its type. The value is the
  // description, a NUL, and the image.
  void add_picture(const Picture& picture) override {
    if (picture.picture_type >= kPictureKeys.size()) return;
    TagLib::ByteVector value(picture.description.data(),
                             static_cast<unsigned>(picture.description.size()));
    value.append('\0');
    value.append(
        TagLib::ByteVector(picture.data.data(), static_cast<unsigned>(picture.data.size())));
    const char* key = kPictureKeys[picture.picture_type];
    tag_.setItem(key, TagLib::APE::Item(key, value, true));
  }

  void clear() override {
    const TagLib::APE::ItemListMap items = tag_.itemListMap();
    for (const auto& item : items) tag_.removeItem(item.first);
  }

 private:
  TagLib::APE::Tag& tag_;
};

}  // namespace

std::unique_ptr<WritableTag> make_ape_writer(TagLib::APE::Tag& tag) {
  return std::make_unique<ApeWriter>(tag);
}

}  // namespace quillmoor
