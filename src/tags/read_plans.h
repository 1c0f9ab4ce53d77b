// What a read through TagFile::open announces before TagLib parses: the reads of each
// container's read plan. Apart from TagFile::open so that a benchmark can time TagLib's parse on
// its own, after the same plan.
#pragma once

#include "tags/tag_file.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

class ReadStream;   // tags/stream/read_stream.h
struct OggComment;  // tags/ogg/ogg_read_plan.h

// The ranges whose size the file's first bytes give, announced before anything walks them, and
// where the pictures' bytes are not needed, the ranges that hold them. Gives what the walk of an
// Ogg comment found (nothing for the other containers).
OggComment plan_reads(Container container, ReadStream& stream, PictureBytes pictures);

}  // namespace quillmoor::tags
