/*
 * Presents a parsed TagLib ID3v2 tag through the Tag interface. Each call looks its frames up in
 * the TagLib tag by frame ID and converts what it finds to the program's own strings and pictures,
 * so nothing is cached between calls.
 */
#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>

#include "tags/mpeg/genre_names.h"
#include "tags/mpeg/id3v2_frames.h"
#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// Reads no frame but those id3v2_reading_frame_factory() parses.
class Id3v2Tag final : public Tag {
 public:
  // Only a reference is kept, so the TagLib tag must outlive this object.
  explicit Id3v2Tag(const TagLib::ID3v2::Tag& tag) : tag_(tag) {}

  TagType type() const override { return TagType::id3v2; }

  std::optional<std::string> first_text(ItemKey key) const override {
    const TagLib::ID3v2::FrameList& frames = tag_.frameList(native_lookup_key<TagLib::ByteVector>(
        key, [](const NativeItemNames& names) { return TagLib::ByteVector(names.id3v2_frame); }));
    if (key == ItemKey::comment) {
      for (const TagLib::ID3v2::Frame* frame : frames) {
        // The static_cast below checks nothing at run time; it relies on this test to let only
        // comment frames through.
        if (is_comment_item(*frame)) {
          return utf8_text(static_cast<const TagLib::ID3v2::CommentsFrame*>(frame)->text());
        }
      }
      return std::nullopt;
    }
    if (frames.isEmpty()) return std::nullopt;
    // A text frame may hold several values; the first one is the item's text.
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text) return std::nullopt;
    const TagLib::StringList values = text->fieldList();
    // A frame without values still yields an empty text, unlike a missing frame, which yields
    // none.
    const std::string first = values.isEmpty() ? std::string() : utf8_text(values.front());
    return key == ItemKey::genre ? resolve_genre(first) : first;
  }

  bool has_pictures() const override {
    for (const TagLib::ID3v2::Frame* frame : tag_.frameList(picture_frame_id())) {
      if (holds_picture(*frame)) return true;
    }
    return false;
  }

  std::vector<Picture> pictures() const override {
    std::vector<Picture> pictures;
    for (const TagLib::ID3v2::Frame* frame : tag_.frameList(picture_frame_id())) {
      // Declared inside the loop, so whatever picture_of stores here lasts for one iteration;
      // `apic` is used no later than that.
      std::unique_ptr<TagLib::ID3v2::Frame> parsed;
      const auto* apic = picture_of(*frame, *tag_.header(), parsed);
      // Skipped before emplace_back, so a frame that gives no picture leaves no blank entry in the
      // result.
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
  static const TagLib::ByteVector& picture_frame_id() {
    // Built on the first call and shared by all instances; C++ makes this initialisation happen
    // once even with several threads.
    static const TagLib::ByteVector id("APIC");
    return id;
  }

  const TagLib::ID3v2::Tag& tag_;
};

}  // namespace

std::unique_ptr<Tag> make_id3v2_tag(const TagLib::ID3v2::Tag& tag) {
  return std::make_unique<Id3v2Tag>(tag);
}

}  // namespace quillmoor
