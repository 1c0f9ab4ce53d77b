/*
 * Turns the chunk list into the byte ranges a tag save may rewrite, and finds WAV audio that has
 * no stated end. Both walks rest on riff_chunks, so nothing past a damaged chunk is seen.
 */
#include "tags/riff/riff_layout.h"

#include <string>

#include "tags/riff/riff_chunks.h"

namespace quillmoor::tags {

// TagLib drops each ID3 chunk and appends a new one, adjusting the padding of the chunk it
// follows.
std::vector<ByteRange> riff_layout(ByteSource& file) {
  const std::string header = file.read(0, 12);
  if (header.size() != 12) return {};
  std::vector<ByteRange> ranges = {{4, 4}};
  std::uint64_t previous_data_end = 12, end = 12;
  for (const RiffChunk& chunk : riff_chunks(file, header.compare(0, 4, "RIFF") != 0)) {
    // Data ending at 25 with padding to 26, then an ID3 chunk ending at 60, gives the range 25 to
    // 60.
    end = chunk.end();
    if (chunk.name == "ID3 " || chunk.name == "id3 ")
      ranges.push_back({previous_data_end, end - previous_data_end});
    previous_data_end = chunk.data_end();
  }
  // Empty when the last chunk has no padding.
  ranges.push_back({previous_data_end, end - previous_data_end});
  return ranges;
}

std::optional<std::uint64_t> open_ended_wav_data(ByteSource& file) {
  if (file.read(0, 4) != "RIFF") return std::nullopt;
  for (const RiffChunk& chunk : riff_chunks(file, false)) {
    if (chunk.name == "data") return chunk.size == 0 ? std::optional(chunk.offset) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
