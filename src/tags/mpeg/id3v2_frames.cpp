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
 public:
  std::optional<std::string> id_as_read(std::string_view id, unsigned version) const {
    std::string bytes(id);
    bytes.resize(version < 3 ? 6 : 10, '\0');  // a frame header of size 0
    StoredTextFrame::FrameHeader header(TagLib::ByteVector(bytes.data(), bytes.size()), version);
    if (!updateFrame(&header)) return std::nullopt;
    // TagLib reads an ID3v2.2 picture frame, which it does not convert, as APIC.
    const TagLib::ByteVector read = header.frameID() == "PIC" ? "APIC" : header.frameID();
    if (read.size() != 4) return std::nullopt;  // a save does not write it
    return std::string(read.data(), read.size());
  }

 protected:
  TagLib::ID3v2::Frame* createFrame(const TagLib::ByteVector& data,
                                    StoredTextFrame::FrameHeader* header,
                                    const TagLib::ID3v2::Header* tag_header) const override {
    if (header->frameID() == "TCON") return new StoredTextFrame(data, header);
    return FrameFactory::createFrame(data, header, tag_header);
  }
};

GenreKeepingFactory& genre_keeping_factory() {
  static GenreKeepingFactory factory;
  return factory;
}

}  // namespace

TagLib::ID3v2::FrameFactory* id3v2_frame_factory() { return &genre_keeping_factory(); }

std::optional<std::string> id3v2_frame_id_as_read(std::string_view id, unsigned version) {
  return genre_keeping_factory().id_as_read(id, version);
}

bool is_comment_item(const TagLib::ID3v2::Frame& frame) {
  const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame);
  return comment && comment->description().isEmpty();
}

}  // namespace quillmoor
