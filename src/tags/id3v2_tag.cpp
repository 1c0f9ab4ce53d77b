/*
 * Presents a parsed ID3v2 tag through the Tag interface, reading its frames anew at each call and
 * keeping only a reference to it. For text, the item key picks a frame ID, the first frame under
 * that ID is taken, and its class decides how the text is drawn out. Pictures are built from the
 * APIC frames in the order the tag lists them.
 */
#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>

#include "tags/taglib_adapters.h"

namespace quillmoor {
namespace {

const char* frame_id(ItemKey key) {
  switch (key) {
    case ItemKey::track_title:
      return "TIT2";
    case ItemKey::track_artist:
      return "TPE1";
    case ItemKey::album_title:
      return "TALB";
    case ItemKey::genre:
      return "TCON";
    case ItemKey::comment:
      return "COMM";
  }
  return "";
}

class Id3v2Tag final : public Tag {
 public:
  explicit Id3v2Tag(const TagLib::ID3v2::Tag& tag) : tag_(tag) {}

  TagType type() const override { return TagType::id3v2; }

  std::optional<std::string> first_text(ItemKey key) const override {
    const TagLib::ID3v2::FrameList& frames = tag_.frameList(frame_id(key));
    if (frames.isEmpty()) return std::nullopt;
    // Only this frame is looked at: if it is neither a comment nor a text frame, the result is
    // none, even where a later one holds text.
    const TagLib::ID3v2::Frame* first = frames.front();
    if (const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(first)) {
      return utf8_text(comment->text());
    }
    // A text frame may hold several values; the first one is the item's text.
    if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(first)) {
      const TagLib::StringList values = text->fieldList();
      // A frame without values gives an empty text, while none is kept for a missing or unsuitable
      // frame.
      return values.isEmpty() ? std::string() : utf8_text(values.front());
    }
    return std::nullopt;
  }

  std::vector<Picture> pictures() const override {
    std::vector<Picture> pictures;
    for (const TagLib::ID3v2::Frame* frame : tag_.frameList("APIC")) {
      const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
      // A frame listed under APIC may be of another class, which has no picture fields to read.
      if (!apic) continue;
      Picture& picture = pictures.emplace_back();
      picture.picture_type = static_cast<std::uint32_t>(apic->type());
      picture.mime_text = utf8_text(apic->mimeType());
      picture.mime_kind = mime_kind_from_text(picture.mime_text);
      picture.description = utf8_text(apic->description());
      picture.data = byte_text(apic->picture());
    }
    return pictures;
  }

 private:
  // Not owned: the TagLib tag must outlive this object.
  const TagLib::ID3v2::Tag& tag_;
};

}  // namespace

std::unique_ptr<Tag> make_id3v2_tag(const TagLib::ID3v2::Tag& tag) {
  return std::make_unique<Id3v2Tag>(tag);
}

}  // namespace quillmoor
