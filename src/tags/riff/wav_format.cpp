/*
 * Decodes the first "fmt " chunk by fixed little-endian offsets into a WavFormat, or gives none
 * where the chunk cannot be used.
 */
#include "tags/riff/wav_format.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quillmoor::tags {

std::optional<WavFormat> wav_format(ByteSource& file, const std::vector<RiffChunk>& chunks) {
  const auto chunk = first_chunk(chunks, "fmt ");
  if (!chunk) return std::nullopt;
  const std::string data = file.read(chunk->offset, std::min<std::uint32_t>(chunk->size, 40));
  if (data.size() < 16) return std::nullopt;
  const std::string_view bytes(data);
  const auto field16 = [&](std::size_t at) {
    return static_cast<std::int16_t>(little_endian(bytes.substr(at, 2)));
  };
  WavFormat format;
  format.format = field16(0);
  // The 16-bit fields are read signed, so 0xfffe arrives as -2 and matches only after masking. The
  // real format then stands at byte 24, past the 16 bytes checked above, hence the demand for 40.
  if ((format.format & 0xffff) == 0xfffe) {
    if (chunk->size != 40) return std::nullopt;
    format.format = field16(24);
  }
  format.channels = field16(2);
  format.sample_rate = static_cast<std::int32_t>(little_endian(bytes.substr(4, 4)));
  format.byte_rate = static_cast<std::uint32_t>(little_endian(bytes.substr(8, 4)));
  format.bits_per_sample = field16(14);
  return format;
}

}  // namespace quillmoor::tags
