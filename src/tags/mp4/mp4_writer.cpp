/*
 * Applies tag edits to a TagLib MP4 tag in memory; saving is left to the caller. The item map is
 * copied at construction, and changed() compares the current map with that copy, so the writer has
 * to be made before the first edit. An edit that is later undone leaves the tag counted as
 * unchanged.
 */
#include <mp4coverart.h>
#include <mp4item.h>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/tag_writers.h"

namespace quillmoor {
namespace {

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

class Mp4Writer final : public TagWriter {
 public:
  explicit Mp4Writer(TagLib::MP4::Tag& tag) : tag_(tag), first_(tag.itemMap()) {}

  bool changed() const override { return !(tag_.itemMap() == first_); }

  void remove_items(ItemKey key) override { tag_.removeItem(native_item_names(key).mp4_atom); }

  // Set as an item directly: TagLib's setters remove an item set to the empty text.
  void insert_text(ItemKey key, const std::string& text) override {
    set_text(native_item_names(key).mp4_atom, text);
  }

  void update_description_fields(const std::string& text) override {
    // Only description items already in the tag are rewritten; with none of them present this does
    // nothing.
    for (const char* name : kMp4DescriptionItems) {
      if (tag_.contains(name)) set_text(name, text);
    }
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    // All covers share one item and one picture type, so they are removed together or not at all.
    if (matches(kMp4CoverPictureType)) tag_.removeItem(kMp4CoverItem);
  }

  void add_picture(const Picture& picture) override {
    TagLib::MP4::CoverArtList covers;
    // setItem replaces the whole item, so the present covers are read first and the new one goes
    // last: two covers become three.
    if (tag_.contains(kMp4CoverItem)) covers = tag_.item(kMp4CoverItem).toCoverArtList();
    covers.append(
        TagLib::MP4::CoverArt(cover_format(picture.mime_kind), byte_vector(picture.data)));
    tag_.setItem(kMp4CoverItem, TagLib::MP4::Item(covers));
  }

  void clear() override { remove_every_item(tag_, tag_.itemMap()); }

 private:
  void set_text(const char* name, const std::string& text) {
    // The one-element list replaces every earlier value under this name.
    tag_.setItem(name, TagLib::MP4::Item(TagLib::StringList(utf8_string(text))));
  }

  TagLib::MP4::Tag& tag_;
  const TagLib::MP4::ItemMap first_;  // a copy: TagLib's maps detach when the tag's is edited
};

}  // namespace

std::unique_ptr<TagWriter> make_mp4_writer(TagLib::MP4::Tag& tag) {
  return std::make_unique<Mp4Writer>(tag);
}

}  // namespace quillmoor
