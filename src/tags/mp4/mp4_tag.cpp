/*
 * Answers the Tag queries for MP4 files from TagLib's already parsed item map. Text queries end in
 * one helper that looks an item up by name and converts its first value, while the picture queries
 * share the cover item's name. Nothing read from the tag is cached: each query searches the map
 * again, and only the lookup names for descriptions and covers are kept.
 */
#include <mp4coverart.h>
#include <mp4item.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// The cover's data type names its format; an implicit or unknown type names none.
MimeKind cover_kind(TagLib::MP4::CoverArt::Format format) {
  switch (format) {
    case TagLib::MP4::CoverArt::PNG:
      return MimeKind::png;
    case TagLib::MP4::CoverArt::JPEG:
      return MimeKind::jpeg;
    case TagLib::MP4::CoverArt::BMP:
      return MimeKind::bmp;
    case TagLib::MP4::CoverArt::GIF:
      return MimeKind::gif;
    default:
      return MimeKind::none;
  }
}

const char* cover_mime_text(MimeKind kind) {
  switch (kind) {
    case MimeKind::png:
      return "image/png";
    case MimeKind::jpeg:
      return "image/jpeg";
    case MimeKind::bmp:
      return "image/bmp";
    case MimeKind::gif:
      return "image/gif";
    default:
      return "";
  }
}

class Mp4Tag final : public Tag {
 public:
  explicit Mp4Tag(const TagLib::MP4::Tag& tag) : tag_(tag) {}

  TagType type() const override { return TagType::mp4_ilst; }

  // TagLib reads a numeric gnre atom as the genre item, with the name of ID3v1 genre n - 1.
  std::optional<std::string> first_text(ItemKey key) const override {
    return first_item_text(native_lookup_key<TagLib::String>(
        key, [](const NativeItemNames& names) { return TagLib::String(names.mp4_atom); }));
  }

  std::optional<std::string> description_text() const override {
    // Converted once, on the first call, and then shared by every instance, so later calls build
    // no strings.
    static const std::array<TagLib::String, std::size(kMp4DescriptionItems)> names = [] {
      std::array<TagLib::String, std::size(kMp4DescriptionItems)> made;
      std::copy(std::begin(kMp4DescriptionItems), std::end(kMp4DescriptionItems), made.begin());
      return made;
    }();
    // The table's order is the priority. An item that is present but holds no text does not end
    // the search; the next name is tried.
    for (const TagLib::String& name : names) {
      if (auto text = first_item_text(name)) return text;
    }
    return std::nullopt;
  }

  // Checks the list as well as the item, so that an item without covers gives false here just as
  // pictures() gives an empty vector.
  bool has_pictures() const override {
    const auto found = tag_.itemMap().find(cover_item());
    return found != tag_.itemMap().end() && !found->second.toCoverArtList().isEmpty();
  }

  std::vector<Picture> pictures() const override {
    std::vector<Picture> pictures;
    const TagLib::MP4::ItemMap& items = tag_.itemMap();
    const auto found = items.find(cover_item());
    if (found == items.end()) return pictures;
    for (const TagLib::MP4::CoverArt& cover : found->second.toCoverArtList()) {
      Picture& picture = pictures.emplace_back();
      picture.picture_type = kMp4CoverPictureType;
      picture.mime_kind = cover_kind(cover.format());
      // Derived from the kind just set, so the two fields agree: a PNG cover gets MimeKind::png
      // and "image/png".
      picture.mime_text = cover_mime_text(picture.mime_kind);
      picture.data = byte_text(cover.data());
    }
    return pictures;
  }

 private:
  static const TagLib::String& cover_item() {
    static const TagLib::String name(kMp4CoverItem);
    return name;
  }

  std::optional<std::string> first_item_text(const TagLib::String& name) const {
    const TagLib::MP4::ItemMap& items = tag_.itemMap();
    const auto found = items.find(name);
    if (found == items.end()) return std::nullopt;
    // TagLib keeps only the UTF-8 text atoms of a text item; none left means no text.
    const TagLib::StringList values = found->second.toStringList();
    if (values.isEmpty()) return std::nullopt;
    // Later values are dropped: an item with "A" and "B" gives "A". The check above matters
    // because front() needs an element.
    return utf8_text(values.front());
  }

  // Borrowed, not copied: the TagLib tag must outlive this object.
  const TagLib::MP4::Tag& tag_;
};

}  // namespace

std::unique_ptr<Tag> make_mp4_tag(const TagLib::MP4::Tag& tag) {
  return std::make_unique<Mp4Tag>(tag);
}

}  // namespace quillmoor
