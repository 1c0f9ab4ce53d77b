#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tags/mpeg/id3v2_frames.h"
#include "tags/toolkit/native_keys.h"
#include "tags/toolkit/tag_writers.h"

namespace quillmoor {
namespace {

// The tag's frames as bytes, in an order of their own: a frame removed and added again with the
// same value is no change.
std::vector<std::string> frame_bytes(const TagLib::ID3v2::Tag& tag) {
  std::vector<std::string> frames;
  for (const TagLib::ID3v2::Frame* frame : tag.frameList()) {
    const TagLib::ByteVector bytes = frame->render();
    frames.emplace_back(bytes.data(), bytes.size());
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

class Id3v2Writer final : public TagWriter {
 public:
  explicit Id3v2Writer(TagLib::ID3v2::Tag& tag) : tag_(tag), first_(frame_bytes(tag)) {}

  bool changed() const override { return frame_bytes(tag_) != first_; }

  // Comment frames with a description of their own are not the comment item, and stay.
  void remove_items(ItemKey key) override {
    const char* id = native_item_names(key).id3v2_frame;
    if (key != ItemKey::comment) {
      tag_.removeFrames(id);
      return;
    }
    for (TagLib::ID3v2::Frame* frame : snapshot(tag_.frameList(id))) {
      if (is_comment_item(*frame)) tag_.removeFrame(frame);
    }
  }

  // Frames are built directly: TagLib's setters remove a frame set to the empty text. An empty
  // text is stored with its terminator, the form other readers take for an empty value.
  void insert_text(ItemKey key, const std::string& text) override {
    const TagLib::String value = utf8_string(text);
    const TagLib::StringList values =
        text.empty() ? TagLib::StringList(value).append(value) : TagLib::StringList(value);
    if (key == ItemKey::comment) {
      auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
      frame->setLanguage("XXX");
      frame->setDescription(TagLib::String());
      frame->setText(value);
      tag_.addFrame(frame);
    } else {
      auto* frame = new TagLib::ID3v2::TextIdentificationFrame(native_item_names(key).id3v2_frame,
                                                               TagLib::String::UTF8);
      frame->setText(values);
      tag_.addFrame(frame);
    }
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    for (TagLib::ID3v2::Frame* frame : snapshot(tag_.frameList("APIC"))) {
      auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
      if (picture && matches(static_cast<std::uint32_t>(picture->type()))) tag_.removeFrame(frame);
    }
  }

  void add_picture(const Picture& picture) override {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(TagLib::String::UTF8);
    frame->setMimeType(utf8_string(picture.mime_text));
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.picture_type));
    frame->setDescription(utf8_string(picture.description));
    frame->setPicture(byte_vector(picture.data));
    tag_.addFrame(frame);
  }

  void clear() override {
    for (TagLib::ID3v2::Frame* frame : snapshot(tag_.frameList())) tag_.removeFrame(frame);
  }

 private:
  TagLib::ID3v2::Tag& tag_;
  const std::vector<std::string> first_;
};

}  // namespace

std::unique_ptr<TagWriter> make_id3v2_writer(TagLib::ID3v2::Tag& tag) {
  return std::make_unique<Id3v2Writer>(tag);
}

}  // namespace quillmoor
