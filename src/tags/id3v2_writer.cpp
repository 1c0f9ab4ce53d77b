/*
 * Edits an ID3v2 tag in memory through the WritableTag interface; saving it is left to the caller.
 * Inserting adds a frame beside those already there, so replacing a value takes a call to
 * remove_items first. New frames are allocated here and handed to the tag, which then owns and
 * deletes them. Removing pictures and clearing both walk a snapshot, since each removal changes
 * the tag's own lists.
 */
#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>

#include "tags/tag_writers.h"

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
  return "TXXX";
}

class Id3v2Writer final : public WritableTag {
 public:
  explicit Id3v2Writer(TagLib::ID3v2::Tag& tag) : tag_(tag) {}

  void remove_items(ItemKey key) override { tag_.removeFrames(frame_id(key)); }

  // Frames are built directly: TagLib's setters remove a frame set to the empty text. An empty
  // text is stored with its terminator, the form other readers take for an empty value.
  void insert_text(ItemKey key, const std::string& text) override {
    const TagLib::String value(text, TagLib::String::UTF8);
    // TagLib puts a NUL between values when it renders a text frame, so two empty values yield the
    // terminator, while "Rock" stays a list of one.
    const TagLib::StringList values =
        text.empty() ? TagLib::StringList(value).append(value) : TagLib::StringList(value);
    if (key == ItemKey::comment) {
      auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
      // The language field holds three bytes; XXX is ID3v2's code for an unknown language.
      frame->setLanguage("XXX");
      frame->setDescription(TagLib::String());
      frame->setText(value);
      tag_.addFrame(frame);
    } else {
      auto* frame = new TagLib::ID3v2::TextIdentificationFrame(frame_id(key), TagLib::String::UTF8);
      frame->setText(values);
      tag_.addFrame(frame);
    }
  }

  void remove_pictures(const std::function<bool(std::uint32_t)>& matches) override {
    for (TagLib::ID3v2::Frame* frame : snapshot(tag_.frameList("APIC"))) {
      auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
      // Removing a frame also deletes it, so its type is read first and neither pointer may be
      // used afterwards.
      if (picture && matches(static_cast<std::uint32_t>(picture->type()))) tag_.removeFrame(frame);
    }
  }

  void add_picture(const Picture& picture) override {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(TagLib::String::UTF8);
    frame->setMimeType(TagLib::String(picture.mime_text, TagLib::String::UTF8));
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.picture_type));
    frame->setDescription(TagLib::String(picture.description, TagLib::String::UTF8));
    // The byte vector takes its own copy, so the caller's picture need not outlive the call.
    frame->setPicture(
        TagLib::ByteVector(picture.data.data(), static_cast<unsigned>(picture.data.size())));
    tag_.addFrame(frame);
  }

  void clear() override {
    for (TagLib::ID3v2::Frame* frame : snapshot(tag_.frameList())) tag_.removeFrame(frame);
  }

 private:
  // Not owned: the tag must outlive the writer, and each edit shows in it at once.
  TagLib::ID3v2::Tag& tag_;
};

}  // namespace

std::unique_ptr<WritableTag> make_id3v2_writer(TagLib::ID3v2::Tag& tag) {
  return std::make_unique<Id3v2Writer>(tag);
}

}  // namespace quillmoor
