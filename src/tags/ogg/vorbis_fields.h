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

struct VorbisField {
  std::uint64_t offset = 0;  // in the source
  std::uint64_t length = 0;
};

// Calls `visit` with each field TagLib takes from the `comment` bytes of `source`, in order,
// until it returns false. False where a field's length wraps TagLib's 32-bit position, where the
// walk ends: TagLib would go back over the same bytes, as many times as the field count says.
bool walk_vorbis_fields(ByteSource& source, const ByteRange& comment,
                        const std::function<bool(const VorbisField&)>& visit);

// The field's name, its bytes before the first "="; none where TagLib discards the field for
// want of one.
std::optional<std::string> vorbis_field_name(ByteSource& comment, const VorbisField& field);

}  // namespace quillmoor::tags
