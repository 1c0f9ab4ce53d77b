/*
 * Presents TagLib's parsed Vorbis comment as a tag with texts and pictures. A text lookup asks the
 * set of empty fields first and then TagLib's field map. Pictures come from three places in a
 * fixed order: the block pictures, the comment's own, then the undecoded ones, whose image is
 * decoded only as far as the kept base64 reaches.
 */
#include "tags/ogg/vorbis_tag.h"

#include <algorithm>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

class VorbisTag final : public Tag {
 public:
  // The comment is held by reference and the block pictures by pointer, so both must outlive the
  // tag.
  VorbisTag(TagLib::Ogg::XiphComment& comment, TagLib::List<TagLib::FLAC::Picture*> block_pictures,
            std::set<std::string> empty_fields, std::vector<PictureHead> undecoded)
      : comment_(comment),
        block_pictures_(std::move(block_pictures)),
        empty_fields_(std::move(empty_fields)),
        undecoded_(std::move(undecoded)) {}

  TagType type() const override { return TagType::vorbis_comments; }

  std::optional<std::string> first_text(ItemKey key) const override {
    return first_field_text(native_lookup_key<TagLib::String>(
        key, [](const NativeItemNames& names) { return TagLib::String(names.vorbis_field); }));
  }

  std::optional<std::string> description_text() const override {
    static const TagLib::String name(kVorbisDescriptionField);
    return first_field_text(name);
  }

  bool has_pictures() const override {
    return !block_pictures_.isEmpty() || !comment_.pictureList().isEmpty() || !undecoded_.empty();
  }

  std::vector<Picture> pictures() const override {
    std::vector<Picture> pictures;
    for (const TagLib::FLAC::Picture* picture : block_pictures_)
      pictures.push_back(to_picture(*picture));
    for (const TagLib::FLAC::Picture* picture : comment_.pictureList()) {
      pictures.push_back(to_picture(*picture));
    }
    for (const PictureHead& head : undecoded_) {
      Picture& picture = pictures.emplace_back(head.picture);
      picture.data = head.image_start();
      // Filled up with zeros so that the data has the image's full size, though only its start is
      // real: for a size of 100000 and 6102 bytes decoded, 93898 zeros follow.
      picture.data.resize(head.size, '\0');
    }
    return pictures;
  }

 private:
  std::optional<std::string> first_field_text(const TagLib::String& name) const {
    // TagLib's map lacks the empty value, so a later one would pass for the first: "TITLE="
    // followed by "TITLE=Abc" must give an empty text, not "Abc". The set holds upper-cased names
    // and matches case exactly.
    if (!empty_fields_.empty() && empty_fields_.count(name.to8Bit())) return std::string();
    const TagLib::Ogg::FieldListMap& fields = comment_.fieldListMap();
    const auto found = fields.find(name);
    if (found == fields.end() || found->second.isEmpty()) return std::nullopt;
    return utf8_text(found->second.front());
  }

  TagLib::Ogg::XiphComment& comment_;
  TagLib::List<TagLib::FLAC::Picture*> block_pictures_;
  std::set<std::string> empty_fields_;
  std::vector<PictureHead> undecoded_;
};

}  // namespace

std::string PictureHead::image_start() const {
  const TagLib::ByteVector decoded = TagLib::ByteVector::fromBase64(
      TagLib::ByteVector(encoded.data(), static_cast<unsigned int>(encoded.size())));
  // Nothing decoded, or an image that starts past the decoded part, gives an empty start; the
  // subtraction below would otherwise wrap.
  if (image_offset >= decoded.size()) return {};
  return std::string(decoded.data() + image_offset,
                     std::min<std::size_t>(decoded.size() - image_offset, size));
}

Picture to_picture(const TagLib::FLAC::Picture& source) {
  Picture picture;
  picture.picture_type = static_cast<std::uint32_t>(source.type());
  picture.mime_text = utf8_text(source.mimeType());
  picture.mime_kind = mime_kind_from_text(picture.mime_text);
  picture.description = utf8_text(source.description());
  picture.data = byte_text(source.data());
  return picture;
}

std::unique_ptr<Tag> make_vorbis_tag(TagLib::Ogg::XiphComment& comment,
                                     TagLib::List<TagLib::FLAC::Picture*> block_pictures,
                                     std::set<std::string> empty_fields,
                                     std::vector<PictureHead> undecoded) {
  return std::make_unique<VorbisTag>(comment, std::move(block_pictures), std::move(empty_fields),
                                     std::move(undecoded));
}

}  // namespace quillmoor
