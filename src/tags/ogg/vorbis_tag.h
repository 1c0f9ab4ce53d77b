// The tag model over TagLib's Vorbis comments, for FLAC files and the Ogg streams. Internal to
// src/tags; a tag points into the comment that its TagFile owns and must not outlive it.
#pragma once

#include <flacpicture.h>
#include <tlist.h>
#include <xiphcomment.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tags/ogg/vorbis_fields.h"
#include "tags/stream/byte_source.h"
#include "tags/tag.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor {

// A picture listed without its image decoded: the picture without its image, the image's whole
// size, and the picture structure's first bytes as stored, which hold the image's first bytes.
// Those are decoded only where they are asked for.
struct PictureHead {
  Picture picture;  // its data empty
  std::size_t size = 0;
  std::string encoded;              // base64
  std::size_t image_offset = 0;     // in the decoded structure
  std::string image_start() const;  // as far as `encoded` reaches, at most `size` bytes
};

// The tag model's picture of TagLib's.
Picture to_picture(const TagLib::FLAC::Picture& source);

// `block_pictures` are a FLAC file's picture blocks, which come before any picture inside the
// comment itself; empty for Ogg streams. `empty_fields` are the fields whose first value is
// empty, which TagLib drops while it parses (see empty_vorbis_fields). `undecoded` are the
// comment's pictures that TagLib was kept from (tags/ogg/ogg_read_plan.h), after its own.
std::unique_ptr<Tag> make_vorbis_tag(TagLib::Ogg::XiphComment& comment,
                                     TagLib::List<TagLib::FLAC::Picture*> block_pictures,
                                     std::set<std::string> empty_fields,
                                     std::vector<PictureHead> undecoded = {});

// What one walk of a Vorbis comment's fields found before TagLib parses them: what the tag needs
// besides TagLib's parse, and whether TagLib may parse them at all.
struct VorbisCommentWalk {
  // A field's length wraps TagLib's 32-bit position: tags::vorbis_comment_fields_wrap.
  bool fields_wrap = false;
  // The upper-cased names of the fields whose first value is empty.
  std::set<std::string> empty_fields;
  // An Ogg comment's pictures that TagLib was kept from (tags/ogg/ogg_read_plan.h).
  std::vector<PictureHead> undecoded;
};

// The walk of a raw Vorbis comment, the `comment` bytes of `source` (an Ogg comment packet after
// its codec's mark, or a FLAC VORBIS_COMMENT block).
VorbisCommentWalk walk_vorbis_comment(tags::ByteSource& source, const tags::ByteRange& comment);

// The same gathered by a walk that looks at each field for more (tags::walk_vorbis_fields).
class EmptyVorbisFields {
 public:
  // A field the walk met, under the name vorbis_field_name gives it.
  void add(std::string name, const tags::VorbisField& field);
  std::set<std::string> take() && { return std::move(empty_); }

 private:
  std::set<std::string> empty_;
  std::set<std::string> seen_;
};

}  // namespace quillmoor
