// Where a tag save may change a WAV or AIFF file: the size in the file header, each ID3 chunk
// with the padding byte before it, and the end of the last chunk, where a new chunk goes.
// Internal to src/tags.
#pragma once

#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

std::vector<ByteRange> riff_layout(ByteSource& file);
// The padding of the ID3v2 tags in the ID3 chunks.
TagPadding riff_padding(ByteSource& file);

// Both versions of a WAV file: their RIFF layouts, and where the original's data chunk is
// open-ended (tags/riff/wav_open_data.h), the size field of the first data chunk in each, which
// the editor sets to the audio the original holds.
RewritableRanges wav_layout(ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
