#include "tags/id3v2_frames.h"

#include <commentsframe.h>
#include <textidentificationframe.h>
#include <unknownframe.h>

#include "tags/taglib_adapters.h"

namespace quillmoor {
namespace {

constexpr const char* kGenreFrame = "TCON";

// TagLib keeps the frame header type for frames and their factory; a frame class may name it.
struct FrameHeaderName : TagLib::ID3v2::Frame {
  using Header = TagLib::ID3v2::Frame::Header;
};

class GenreKeepingFactory final : public TagLib::ID3v2::FrameFactory {
 protected:
  // A header that this refuses becomes an unknown frame holding the frame's fields unparsed.
  bool updateFrame(FrameHeaderName::Header* header) const override {
    return FrameFactory::updateFrame(header) && header->frameID() != kGenreFrame;
  }
};

}  // namespace

TagLib::ID3v2::FrameFactory* reading_frame_factory() {
  static GenreKeepingFactory factory;
  return &factory;
}

std::optional<std::string> first_stored_value(const TagLib::ID3v2::Frame& frame) {
  // A text frame may hold several values; the first one is the item's text.
  if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(&frame)) {
    const TagLib::StringList values = text->fieldList();
    return values.isEmpty() ? std::string() : utf8_text(values.front());
  }
  // The stored fields: an encoding byte, then the values, each ended by a NUL. TagLib's string
  // stops at the first NUL.
  const auto* stored = dynamic_cast<const TagLib::ID3v2::UnknownFrame*>(&frame);
  if (!stored || stored->frameID() != kGenreFrame) return std::nullopt;
  const TagLib::ByteVector fields = stored->data();
  if (fields.isEmpty()) return std::string();
  const auto encoding = static_cast<unsigned char>(fields[0]);
  if (encoding > TagLib::String::UTF8) return std::nullopt;
  return utf8_text(TagLib::String(fields.mid(1), static_cast<TagLib::String::Type>(encoding)));
}

bool is_comment_item(const TagLib::ID3v2::Frame& frame) {
  const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame);
  return comment && comment->description().isEmpty();
}

}  // namespace quillmoor
