// Before a FLAC file is parsed for its text alone: the image data of its PICTURE blocks and the
// content of its PADDING blocks marked skipped in the read-ahead, since TagLib reads both whole.
// The blocks are walked as TagLib's reader walks them, from a "fLaC" marker at the start (a file
// with an ID3v2 tag in front has nothing marked); the first 4 KiB of each image stay readable,
// and a block whose fields do not add up has nothing of it marked. Internal to src/tags.
#pragma once

#include "tags/stream/read_stream.h"

namespace quillmoor::tags {

// Leaves the stream's position where it was.
void skip_flac_pictures(ReadStream& stream);

}  // namespace quillmoor::tags
