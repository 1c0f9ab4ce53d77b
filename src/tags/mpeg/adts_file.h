// Internal to src/tags: AAC in ADTS framing. TagLib's MPEG reader takes such a file too, but
// estimates its playing time from its first frames, which variable-rate speech throws off; here
// it is counted from every ADTS frame header. A leading ID3v2 tag is read with TagLib's ID3v2
// classes. Reads through a small window, so a long file is never held in memory.
#pragma once

#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <tfile.h>

#include <cstdint>
#include <memory>

namespace quillmoor {

class AdtsFile final : public TagLib::File {
 public:
  // Not valid (isValid() false) when no ADTS frame follows the tag within the junk allowance. The
  // tag's frames are made by `frames`.
  AdtsFile(TagLib::IOStream* stream, const TagLib::ID3v2::FrameFactory* frames);
  ~AdtsFile() override;

  TagLib::Tag* tag() const override { return id3v2_.get(); }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }  // this reader does not write

  // The leading ID3v2 tag, or null when the file starts without one.
  TagLib::ID3v2::Tag* id3v2_tag() const { return id3v2_.get(); }

  double duration() const { return duration_; }

 private:
  void read(TagLib::IOStream* stream, const TagLib::ID3v2::FrameFactory* frames);

  std::unique_ptr<TagLib::ID3v2::Tag> id3v2_;
  double duration_ = 0;
};

}  // namespace quillmoor
