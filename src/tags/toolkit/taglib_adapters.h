// Internal to src/tags: the tag model over TagLib's tag classes. Each adapter points into a tag
// that its TagFile owns and must not outlive it.
#pragma once

#include <apetag.h>
#include <id3v2tag.h>
#include <mp4tag.h>
#include <tbytevector.h>
#include <tstring.h>

#include <memory>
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

std::unique_ptr<Tag> make_mp4_tag(const TagLib::MP4::Tag& tag);

// `file`, the bytes TagLib parsed the tag from, is read again for the order of the picture items,
// which TagLib's key-sorted item map does not keep.
std::unique_ptr<Tag> make_ape_tag(tags::ByteSource& file, const TagLib::APE::Tag& tag);
// The same for a tag being edited, whose stored order is not known yet: its pictures come in the
// order of their keys.
std::unique_ptr<Tag> make_ape_tag(const TagLib::APE::Tag& tag);

}  // namespace quillmoor
