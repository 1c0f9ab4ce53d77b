// Ogg streams whose granule positions and sample rate would take TagLib's int length or bitrate
// out of range (Vorbis, Opus, Speex), and Vorbis comments, in these and in FLAC, that TagLib
// would parse again and again. Internal to src/tags.
#pragma once

#include <optional>

#include "base/outcome.h"
#include "tags/ogg/ogg_codec.h"
#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// Why a file whose Vorbis comment's fields wrap is refused.
constexpr const char* kCommentParsedAgainAndAgain =
    "a Vorbis comment field's length wraps past 4 GiB, which would have the tag library parse the "
    "comment again and again";

// Whether a field's length in the `comment` bytes of `source` (an Ogg comment packet's or a FLAC
// VORBIS_COMMENT block's) wraps TagLib's 32-bit position.
bool vorbis_comment_fields_wrap(ByteSource& source, const ByteRange& comment);

// Whether TagLib may read `file` as an Ogg stream of `codec`: its timing, and the fields of its
// comment packet, where TagLib finds one. `comment_fields_wrap` is what a walk of those fields
// found already, as vorbis_comment_fields_wrap would; without it they are walked here.
Status check_ogg_input(ByteSource& file, OggCodec codec,
                       std::optional<bool> comment_fields_wrap = std::nullopt);

}  // namespace quillmoor::tags
