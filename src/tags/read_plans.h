// What a read through TagFile::open announces before TagLib parses: the reads of each
// container's read plan. Apart from TagFile::open so that a benchmark can time TagLib's parse on
// its own, after the same plan.
#pragma once

#include "tags/tag_file.h"
#include "tags/tag_model.h"

namespace quillmoor {
struct VorbisCommentWalk;  // tags/ogg/vorbis_tag.h
}  // namespace quillmoor

namespace quillmoor::tags {

class ReadStream;  // tags/stream/read_stream.h

// The ranges whose size the file's first bytes give, announced before anything walks them, and
// where the pictures' bytes are not needed, the ranges that hold them. Gives what the walk of the
// Vorbis comment of an Ogg stream or a FLAC file found (nothing for the other containers), which
// check_taglib_input (tags/save/input_check.h) then takes rather than walk it again.
VorbisCommentWalk plan_reads(Container container, ReadStream& stream, PictureBytes pictures);

}  // namespace quillmoor::tags
