// A METADATA_BLOCK_PICTURE field's picture listed without decoding the image: the field's base64
// checked as TagLib's decoder checks it, its first KiBs kept for the image's first bytes, and only
// as much decoded as the picture's fields take. Internal to src/tags.
#pragma once

#include <cstddef>
#include <optional>

#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_tag.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

// The picture of `field`, whose name is `name_length` bytes long, as TagLib lists it; none where
// TagLib lists none, or where telling would take more than the first bytes of the image.
std::optional<PictureHead> undecoded_picture(ByteSource& comment, const VorbisField& field,
                                             std::size_t name_length);

}  // namespace quillmoor::tags
