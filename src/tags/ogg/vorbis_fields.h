// The fields of a Vorbis comment as TagLib's XiphComment parses them: the vendor string, the
// field count, then each field by its 32-bit length, in TagLib's unsigned 32-bit sums, damaged
// lengths and all. Internal to src/tags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// The fields TagLib decodes as pictures; it takes their names in any case.
inline constexpr const char* kPictureField = "METADATA_BLOCK_PICTURE";
inline constexpr const char* kCoverArtField = "COVERART";

struct VorbisField {
  std::uint64_t offset = 0;  // in the source
  std::uint64_t length = 0;
};

// How a walk of the fields ended.
enum class VorbisFieldsEnd {
  whole,  // every field the count names, or the visitor stopped the walk
  // The comment ends before the fields its count names do (some FLAC writers give the block a
  // length short of its comment): TagLib reads none from there on.
  cut,
  // A field's length wraps TagLib's 32-bit position: TagLib would go back over the same bytes, as
  // many times as the field count says.
  wraps,
};

// Calls `visit` with each field TagLib takes from the `comment` bytes of `source`, in order,
// until it returns false or the walk meets one of the ends above.
VorbisFieldsEnd walk_vorbis_fields(ByteSource& source, const ByteRange& comment,
                                   const std::function<bool(const VorbisField&)>& visit);

// The field's name, its bytes before the first "="; none where TagLib discards the field for
// want of one.
std::optional<std::string> vorbis_field_name(ByteSource& comment, const VorbisField& field);

}  // namespace quillmoor::tags
