#include "tags/mpeg/id3v2_frames.h"

#include <commentsframe.h>
#include <textidentificationframe.h>

namespace quillmoor {
namespace {

// A text frame parsed from its data without the factory's genre rewriting.
class StoredTextFrame final : public TagLib::ID3v2::TextIdentificationFrame {
 public:
  // TagLib keeps the frame header type to frames and their factory; a frame may name it.
  using FrameHeader = Header;

  StoredTextFrame(const TagLib::ByteVector& data, FrameHeader* header)
      : TextIdentificationFrame(data, header) {}
};

class GenreKeepingFactory final : public TagLib::ID3v2::FrameFactory {
 protected:
  TagLib::ID3v2::Frame* createFrame(const TagLib::ByteVector& data,
                                    StoredTextFrame::FrameHeader* header,
                                    const TagLib::ID3v2::Header* tag_header) const override {
    if (header->frameID() == "TCON") return new StoredTextFrame(data, header);
    return FrameFactory::createFrame(data, header, tag_header);
  }
};

}  // namespace

TagLib::ID3v2::FrameFactory* id3v2_frame_factory() {
  static GenreKeepingFactory factory;
  return &factory;
}

bool is_comment_item(const TagLib::ID3v2::Frame& frame) {
  const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame);
  return comment && comment->description().isEmpty();
}

}  // namespace quillmoor
