// The fields of a Vorbis comment as the save's check of what TagLib read lists them
// (tags/toolkit/tag_items.h). Internal to src/tags.
#pragma once

#include <xiphcomment.h>

#include <vector>

#include "base/outcome.h"
#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"
#include "tags/toolkit/tag_items.h"

namespace quillmoor::tags {

// The fields with a value of the `comment` bytes of `source` (an Ogg comment packet after its
// codec's mark, or a FLAC VORBIS_COMMENT block), keyed by their upper-cased name; the pictures
// (METADATA_BLOCK_PICTURE, and the old COVERART) all under METADATA_BLOCK_PICTURE. Fields whose
// name is none (no "=", or a character outside printable ASCII but "=" and "~") are left out, as
// by every reader. Fails where the comment ends before the fields its count names and they go on
// in the bytes of `source` after it, where other readers read them (a FLAC block whose length is
// short of its comment): TagLib reads none of them. (Where they do not, the comment is damaged,
// and no reader reads more of it than TagLib.)
Outcome<std::vector<TagItem>> stored_vorbis_fields(ByteSource& source, const ByteRange& comment);

// The fields and the pictures of TagLib's parse.
std::vector<TagItem> parsed_vorbis_fields(TagLib::Ogg::XiphComment& comment);

}  // namespace quillmoor::tags
