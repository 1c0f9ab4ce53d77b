// Before an MP4 is parsed: its first moov announced to the read-ahead, from the top-level box
// headers, so that the box walks read all of it in one go wherever it lies (before the audio or
// after it) however large its tables and cover. Where the pictures' bytes are not needed, the
// boxes are walked first instead, as TagLib will walk them, and the images of the covr item
// TagLib reads are skipped past their first KiB: the moov then costs the walk's few small reads
// around its headers, not a read of its cover and tables. Internal to src/tags.
#pragma once

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// Leaves the stream's position where it was.
void plan_mp4_reads(ReadStream& stream, bool skip_pictures);

}  // namespace quillmoor::tags
