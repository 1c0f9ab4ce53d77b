// Ogg streams whose granule positions and sample rate would take TagLib's int length or bitrate
// out of range (Vorbis, Opus, Speex), and Vorbis comments, in these and in FLAC, that TagLib
// would parse again and again. Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// Why check_vorbis_comment fails.
constexpr const char* kCommentParsedAgainAndAgain =
    "a Vorbis comment field's length wraps past 4 GiB, which would have the tag library parse the "
    "comment again and again";

// The `comment` bytes of `source`: an Ogg comment packet's or a FLAC VORBIS_COMMENT block's.
Status check_vorbis_comment(ByteSource& source, const ByteRange& comment);

Status check_vorbis_input(ByteSource& file);
Status check_opus_input(ByteSource& file);
Status check_speex_input(ByteSource& file);

}  // namespace quillmoor::tags
