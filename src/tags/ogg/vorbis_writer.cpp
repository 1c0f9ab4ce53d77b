#include <flacpicture.h>

#include <string>
#include <vector>

#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/tag_writers.h"

namespace quillmoor {
namespace {

// What a comment holds, to tell whether an edit changed it: its fields by name, and its pictures
// (for FLAC, also the file's picture blocks) in order.
struct CommentValues {
  TagLib::Ogg::FieldListMap fields;
  std::vector<std::string> pictures;

  CommentValues(TagLib::Ogg::XiphComment& comment, TagLib::FLAC::File* flac)
      : fields(comment.fieldListMap()) {
    add(comment.pictureList());
    if (flac) add(flac->pictureList());
  }

  bool operator==(const CommentValues& other) const {
    return fields == other.fields && pictures == other.pictures;
  }

 private:
  void add(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    for (const TagLib::FLAC::Picture* picture : list) {
      const TagLib::ByteVector bytes = picture->render();
      pictures.emplace_back(bytes.data(), bytes.size());
    }
  }
};

class VorbisWriter final : public TagWriter {
 public:
  VorbisWriter(TagLib::Ogg::XiphComment& comment, TagLib::FLAC::File* flac)
      : comment_(comment), flac_(flac), first_(comment, flac) {}

  bool changed() const override { return !(CommentValues(comment_, flac_) == first_); }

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
  const CommentValues first_;
};

}  // namespace

std::unique_ptr<TagWriter> make_vorbis_writer(TagLib::Ogg::XiphComment& comment,
                                              TagLib::FLAC::File* flac) {
  return std::make_unique<VorbisWriter>(comment, flac);
}

}  // namespace quillmoor
