// Before a WAV or AIFF file is parsed: its first ID3 chunk (the one TagLib reads) announced to the
// read-ahead from the chunk headers, so that the tag is read in one go after the audio, and where
// the pictures' bytes are not needed, the pictures in it marked skipped (mpeg/id3v2_read_plan.h).
// Internal to src/tags.
#pragma once

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// `big_endian_sizes` for AIFF. Leaves the stream's position where it was.
void plan_riff_reads(ReadStream& stream, bool big_endian_sizes, bool skip_pictures);

}  // namespace quillmoor::tags
