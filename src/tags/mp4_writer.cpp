/*
 * Edits the items of an MP4 tag in memory; writing the file is left to the caller. Texts are
 * stored one item per key, while all pictures share a single cover item that holds a list. The
 * writer keeps only a reference, so the tag must outlive it.
 */
#include <mp4coverart.h>
#include <mp4item.h>

#include "tags/tag_writers.h"

namespace quillmoor {
namespace {

const char* const kCoverItem = "covr";

const char* item_name(ItemKey key) {
  switch (key) {
    case ItemKey::track_title:
      return "\251nam";
    case ItemKey::track_artist:
      return "\251ART";
    case ItemKey::album_title:
      return "\251alb";
    case ItemKey::genre:
      return "\251gen";
    case ItemKey::comment:
      return "\251cmt";
  }
  return "\251cmt";
}

// The data type of a cover item follows the picture's MIME kind.
TagLib::MP4::CoverArt::Format cover_format(MimeKind kind) {
  switch (kind) {
    case MimeKind::png:
      return TagLib::MP4::CoverArt::PNG;
    case MimeKind::jpeg:
      return TagLib::MP4::CoverArt::JPEG;
    case MimeKind::gif:
      return TagLib::MP4::CoverArt::GIF;
    case MimeKind::bmp:
      return TagLib::MP4::CoverArt::BMP;
    default:
      return TagLib::MP4::CoverArt::Unknown;
  }
}

class Mp4Writer final : public WritableTag {
 public:
  explicit Mp4Writer(TagLib::MP4::Tag& tag) : tag_(tag) {}

  void remove_items(ItemKey key) override { tag_.removeItem(item_name(key)); }

  // Set as an item directly: TagLib's setters remove an item set to the empty text.
  void insert_text(ItemKey key, const std::string& text) override {
    tag_.setItem(item_name(key),
                 TagLib::MP4::Item(TagLib::StringList(TagLib::String(text, TagLib::String::UTF8))));
  }

  // Cover items carry no picture type: all of them count as type 0.
  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    // Asked once for the whole list: either every cover goes or none does.
    if (matches(kPictureTypeOther)) tag_.removeItem(kCoverItem);
  }

  void add_picture(const Picture& picture) override {
    TagLib::MP4::CoverArtList covers;
    // setItem replaces the whole item, so the covers already there are read first and the new one
    // goes last: two covers become three.
    if (tag_.contains(kCoverItem)) covers = tag_.item(kCoverItem).toCoverArtList();
    covers.append(TagLib::MP4::CoverArt(
        cover_format(picture.mime_kind),
        TagLib::ByteVector(picture.data.data(), static_cast<unsigned>(picture.data.size()))));
    tag_.setItem(kCoverItem, TagLib::MP4::Item(covers));
  }

  void clear() override {
    // Iterates over a copy, since removeItem erases from the tag's own map and would invalidate
    // the iterator of a loop over it.
    const TagLib::MP4::ItemMap items = tag_.itemMap();
    for (const auto& item : items) tag_.removeItem(item.first);
  }

 private:
  TagLib::MP4::Tag& tag_;
};

}  // namespace

std::unique_ptr<WritableTag> make_mp4_writer(TagLib::MP4::Tag& tag) {
  return std::make_unique<Mp4Writer>(tag);
}

}  // namespace quillmoor
