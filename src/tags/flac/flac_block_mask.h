// Internal to src/tags: a way past a FLAC metadata block TagLib must not parse (a Vorbis comment
// whose fields it would read again and again). Shown the block as PADDING of the same size, TagLib
// reads the audio properties and the other blocks, and a save lays out a fresh block in its place.
#pragma once

#include <tiostream.h>

#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// Overwrites the type of the block whose data is `block` with PADDING, its last-block flag kept,
// through the (writable) stream; leaves the stream's position where it was.
void mask_as_padding(TagLib::IOStream& stream, const ByteRange& block);

}  // namespace quillmoor::tags
