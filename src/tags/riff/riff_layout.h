// Where a tag save may change a WAV or AIFF file: the size in the file header, each ID3 chunk
// with the padding byte before it, and the end of the last chunk, where a new chunk goes.
// Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

std::vector<ByteRange> riff_layout(ByteSource& file);
// The padding of the ID3v2 tags in the ID3 chunks.
TagPadding riff_padding(ByteSource& file);

// Where the audio of a WAV file starts when its data chunk gives its size as 0, as streaming
// writers leave it when they cannot seek back: players (ffmpeg among them) then play everything
// from there to the end of the file, so a tag cannot go after it. None for other files.
std::optional<std::uint64_t> open_ended_wav_data(ByteSource& file);

}  // namespace quillmoor::tags
