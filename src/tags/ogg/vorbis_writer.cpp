#include <flacpicture.h>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/tag_writers.h"

namespace quillmoor {
namespace {

class VorbisWriter final : public WritableTag {
 public:
  VorbisWriter(TagLib::Ogg::XiphComment& comment, TagLib::FLAC::File* flac)
      : comment_(comment), flac_(flac) {}

  void remove_items(ItemKey key) override {
    comment_.removeFields(native_item_names(key).vorbis_field);
  }

  // TagLib's comment cannot hold an empty value: an empty text leaves the field removed.
  void insert_text(ItemKey key, const std::string& text) override {
    comment_.addField(native_item_names(key).vorbis_field, utf8_string(text), false);
  }

  // An empty text removes the field, as insert_text() leaves it.
  void update_description_fields(const std::string& text) override {
    if (!comment_.contains(kVorbisDescriptionField)) return;
    comment_.addField(kVorbisDescriptionField, utf8_string(text), true);
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    for (TagLib::FLAC::Picture* picture : snapshot(comment_.pictureList())) {
      if (matches(static_cast<std::uint32_t>(picture->type())))
        comment_.removePicture(picture, true);
    }
    if (!flac_) return;
    for (TagLib::FLAC::Picture* picture : snapshot(flac_->pictureList())) {
      if (matches(static_cast<std::uint32_t>(picture->type()))) flac_->removePicture(picture, true);
    }
  }

  // FLAC keeps pictures in metadata blocks; Ogg streams in METADATA_BLOCK_PICTURE fields.
  void add_picture(const Picture& source) override {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(static_cast<TagLib::FLAC::Picture::Type>(source.picture_type));
    picture->setMimeType(utf8_string(source.mime_text));
    picture->setDescription(utf8_string(source.description));
    picture->setData(byte_vector(source.data));
    if (flac_) {
      flac_->addPicture(picture);
    } else {
      comment_.addPicture(picture);
    }
  }

  void clear() override {
    comment_.removeAllFields();
    comment_.removeAllPictures();
    if (flac_) flac_->removePictures();
  }

 private:
  TagLib::Ogg::XiphComment& comment_;
  TagLib::FLAC::File* flac_;
};

}  // namespace

std::unique_ptr<WritableTag> make_vorbis_writer(TagLib::Ogg::XiphComment& comment,
                                                TagLib::FLAC::File* flac) {
  return std::make_unique<VorbisWriter>(comment, flac);
}

}  // namespace quillmoor
