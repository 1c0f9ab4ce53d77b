// Internal to src/tags: WritableTag over each of TagLib's tag classes that we edit. Each writer
// points into a tag (and for FLAC the file) that its EditableFile owns and must not outlive it.
#pragma once

#include <apetag.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4tag.h>
#include <xiphcomment.h>

#include <memory>
#include <string>
#include <vector>

#include "tags/tag_editor.h"

namespace quillmoor {

// The elements of a TagLib list, to iterate while the list is edited. A TagLib list that owns
// its elements shares that ownership with its copies, so a copy kept across a removal would
// delete them a second time.
template <typename T>
std::vector<T> snapshot(const TagLib::List<T>& list) {
  return std::vector<T>(list.begin(), list.end());
}

inline TagLib::String utf8_string(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

inline TagLib::ByteVector byte_vector(const std::string& bytes) {
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Empties a tag whose items TagLib keeps in a map by name (APE, MP4). `items` is a copy of that
// map: each removal edits the tag's own.
template <typename TagLibTag, typename ItemMap>
void remove_every_item(TagLibTag& tag, const ItemMap items) {
  for (const auto& item : items) tag.removeItem(item.first);
}

// A writer as the editor holds it: it also says whether the request changed the tag, so that a
// save that changes no value writes nothing.
class TagWriter : public WritableTag {
 public:
  // Whether the tag's items or pictures differ from those it held when the writer was made.
  virtual bool changed() const = 0;
};

std::unique_ptr<TagWriter> make_id3v2_writer(TagLib::ID3v2::Tag& tag);

// `flac` is the file whose picture blocks belong to the comment, or null for an Ogg stream,
// whose pictures live inside the comment.
std::unique_ptr<TagWriter> make_vorbis_writer(TagLib::Ogg::XiphComment& comment,
                                              TagLib::FLAC::File* flac);

std::unique_ptr<TagWriter> make_mp4_writer(TagLib::MP4::Tag& tag);

std::unique_ptr<TagWriter> make_ape_writer(TagLib::APE::Tag& tag);

}  // namespace quillmoor
