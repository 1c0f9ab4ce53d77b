// Internal to src/tags: the tag model over TagLib's tag classes. Each adapter points into a tag
// that its TagFile owns and must not outlive it.
#pragma once

#include <apetag.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4tag.h>
#include <tbytevector.h>
#include <tfile.h>
#include <tlist.h>
#include <tstring.h>
#include <xiphcomment.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tags/tag.h"

namespace quillmoor {

namespace tags {
class ByteSource;
}

std::string utf8_text(const TagLib::String& text);
std::string byte_text(const TagLib::ByteVector& bytes);

std::unique_ptr<Tag> make_id3v2_tag(const TagLib::ID3v2::Tag& tag);

// `block_pictures` are a FLAC file's picture blocks, which come before any picture inside the
// comment itself; empty for Ogg streams. `empty_fields` are the fields whose first value is
// empty, which TagLib drops while it parses (see empty_vorbis_fields).
std::unique_ptr<Tag> make_vorbis_tag(TagLib::Ogg::XiphComment& comment,
                                     TagLib::List<TagLib::FLAC::Picture*> block_pictures,
                                     std::set<std::string> empty_fields);

// The upper-cased names of the fields whose first value is empty in a raw Vorbis comment (the
// comment packet without its codec's prefix, or a FLAC VORBIS_COMMENT block).
std::set<std::string> empty_vorbis_fields(const TagLib::ByteVector& comment);

// The raw VORBIS_COMMENT metadata block of a FLAC file; empty when there is none.
TagLib::ByteVector flac_comment_block(TagLib::File& file);

std::unique_ptr<Tag> make_mp4_tag(const TagLib::MP4::Tag& tag);

// `file`, the bytes TagLib parsed the tag from, is read again for the order of the picture items,
// which TagLib's key-sorted item map does not keep.
std::unique_ptr<Tag> make_ape_tag(tags::ByteSource& file, const TagLib::APE::Tag& tag);
// The same for a tag being edited, whose stored order is not known yet: its pictures come in the
// order of their keys.
std::unique_ptr<Tag> make_ape_tag(const TagLib::APE::Tag& tag);

}  // namespace quillmoor
