// Before a file with an APE tag at its end (Monkey's Audio, Musepack, WavPack, MPEG) is parsed
// for its text alone: the images of the tag's binary "Cover Art (...)" items marked skipped in the
// read-ahead, past the file name in front of each image and its first 4 KiB. The tag is found and
// its items walked as TagLib finds and walks them; where the walk meets an item it cannot follow,
// the items from there on have nothing marked. Internal to src/tags.
#pragma once

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// Leaves the stream's position where it was.
void skip_ape_pictures(ReadStream& stream);

}  // namespace quillmoor::tags
