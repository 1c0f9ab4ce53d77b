// The chunks of a WAV (RIFF, little-endian sizes) or AIFF (FORM, big-endian sizes) file listed
// the way TagLib's RIFF reader lists them: from byte 12 on, up to a chunk with a bad name or one
// longer than the file; an odd chunk's padding byte counts when it is zero or a chunk name
// follows it. Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

struct RiffChunk {
  std::string name;
  std::uint64_t offset = 0;  // of the chunk's data
  std::uint32_t size = 0;    // of its data, as its header gives it
  std::uint32_t padding = 0;

  std::uint64_t data_end() const { return offset + size; }
  std::uint64_t end() const { return data_end() + padding; }
};

std::vector<RiffChunk> riff_chunks(ByteSource& file, bool big_endian_sizes);

// The first of the chunks named `name`; a copy, so that the list may be a temporary.
std::optional<RiffChunk> first_chunk(const std::vector<RiffChunk>& chunks, std::string_view name);

// Whether a chunk by its name holds an ID3v2 tag ("ID3 " or "id3 ").
bool is_id3_chunk(const RiffChunk& chunk);
// The chunk TagLib reads the file's ID3v2 tag from: the first ID3 chunk long enough for a tag
// header (our TagLib takes a shorter one for no tag).
std::optional<RiffChunk> tag_id3_chunk(ByteSource& file, bool big_endian_sizes);

}  // namespace quillmoor::tags
