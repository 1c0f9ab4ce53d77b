#include "tags/mpeg/id3v2_frames.h"

#include <commentsframe.h>
#include <textidentificationframe.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "tags/toolkit/native_keys.h"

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

class GenreKeepingFactory : public TagLib::ID3v2::FrameFactory {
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
    const TagLib::ByteVector id = header->frameID();
    return create_frame(data, header, tag_header, std::string_view(id.data(), id.size()));
  }

  // `id` is the header's frame ID.
  TagLib::ID3v2::Frame* create_frame(const TagLib::ByteVector& data,
                                     StoredTextFrame::FrameHeader* header,
                                     const TagLib::ID3v2::Header* tag_header,
                                     std::string_view id) const {
    if (id == "TCON") return new StoredTextFrame(data, header);
    return FrameFactory::createFrame(data, header, tag_header);
  }
};

GenreKeepingFactory& genre_keeping_factory() {
  static GenreKeepingFactory factory;
  return factory;
}

// A frame whose fields nobody reads: TagLib's parse steps over it by its header alone.
class UnreadFrame : public TagLib::ID3v2::Frame {
 public:
  explicit UnreadFrame(StoredTextFrame::FrameHeader* header) : Frame(header) {}
  TagLib::String toString() const override { return {}; }

 protected:
  void parseFields(const TagLib::ByteVector&) override {}
  TagLib::ByteVector renderFields() const override { return {}; }
};

// A picture frame whose fields are read only when its picture is asked for: the tag's bytes from
// the frame on as the factory got them (a view, as TagLib's frames keep them), which, neither the
// tag nor the frame being unsynchronised, are those its parse started from.
class UnparsedPictureFrame final : public UnreadFrame {
 public:
  UnparsedPictureFrame(const TagLib::ByteVector& data, StoredTextFrame::FrameHeader* header)
      : UnreadFrame(header), data_(data) {}
  const TagLib::ByteVector& stored() const { return data_; }

 private:
  TagLib::ByteVector data_;
};

// The IDs of the frames the tag model reads: its text items', then the picture's, which TagLib
// keeps as it is in ID3v2.2 (the others are v2.4 IDs when the factory makes their frames).
const std::array<std::string_view, std::size(kItemKeys) + 2>& read_frame_ids() {
  static const auto ids = [] {
    std::array<std::string_view, std::size(kItemKeys) + 2> made;
    std::transform(std::begin(kItemKeys), std::end(kItemKeys), made.begin(),
                   [](ItemKey key) { return native_item_names(key).id3v2_frame; });
    made[std::size(kItemKeys)] = "APIC";
    made[std::size(kItemKeys) + 1] = "PIC";
    return made;
  }();
  return ids;
}

class ReadingFactory final : public GenreKeepingFactory {
 public:
  explicit ReadingFactory(bool pictures_parsed) : pictures_parsed_(pictures_parsed) {}

 protected:
  TagLib::ID3v2::Frame* createFrame(const TagLib::ByteVector& data,
                                    StoredTextFrame::FrameHeader* header,
                                    const TagLib::ID3v2::Header* tag_header) const override {
    const TagLib::ByteVector id = header->frameID();
    const std::string_view text(id.data(), id.size());
    const auto& read = read_frame_ids();
    if (std::find(read.begin(), read.end(), text) == read.end()) return new UnreadFrame(header);
    if (!pictures_parsed_ && text == "APIC" && !tag_header->unsynchronisation() &&
        !header->unsynchronisation()) {
      return new UnparsedPictureFrame(data, header);
    }
    return create_frame(data, header, tag_header, text);
  }

 private:
  bool pictures_parsed_;
};

}  // namespace

TagLib::ID3v2::FrameFactory* id3v2_frame_factory() { return &genre_keeping_factory(); }

TagLib::ID3v2::FrameFactory* id3v2_reading_frame_factory(bool pictures_parsed) {
  static ReadingFactory parsing(true), listing(false);
  return pictures_parsed ? &parsing : &listing;
}

bool holds_picture(const TagLib::ID3v2::Frame& frame) {
  return dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(&frame) ||
         dynamic_cast<const UnparsedPictureFrame*>(&frame);
}

const TagLib::ID3v2::AttachedPictureFrame* picture_of(
    const TagLib::ID3v2::Frame& frame, const TagLib::ID3v2::Header& tag_header,
    std::unique_ptr<TagLib::ID3v2::Frame>& parsed) {
  if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(&frame))
    return picture;
  const auto* unparsed = dynamic_cast<const UnparsedPictureFrame*>(&frame);
  if (!unparsed) return nullptr;
  // As the tag's parse would have made it: the same factory's rules, from the same bytes.
  const TagLib::ID3v2::FrameFactory& factory = genre_keeping_factory();
  parsed.reset(factory.createFrame(unparsed->stored(), &tag_header));
  return dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(parsed.get());
}

std::optional<std::string> id3v2_frame_id_as_read(std::string_view id, unsigned version) {
  return genre_keeping_factory().id_as_read(id, version);
}

bool is_comment_item(const TagLib::ID3v2::Frame& frame) {
  const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame);
  return comment && comment->description().isEmpty();
}

}  // namespace quillmoor
