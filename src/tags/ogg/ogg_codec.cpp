/*
 * Reads a stream's rate and pre-skip from fixed little-endian offsets in its first packet, after a
 * length check that keeps each read inside the header.
 */
#include "tags/ogg/ogg_codec.h"

#include "tags/toolkit/byte_order.h"

namespace quillmoor::tags {

std::optional<OggTiming> ogg_timing(std::string_view header, OggCodec codec) {
  switch (codec) {
    case OggCodec::vorbis:
      if (header.size() < 28 || !header.starts_with("\x01vorbis")) return std::nullopt;
      return OggTiming{static_cast<double>(little_endian(header.substr(12, 4))), 0};
    case OggCodec::opus:
      if (header.size() < 12 || !header.starts_with("OpusHead")) return std::nullopt;
      // Opus counts granule positions at 48 kHz whatever rate its input had.
      return OggTiming{48000.0, static_cast<std::int64_t>(little_endian(header.substr(10, 2)))};
    case OggCodec::speex:
      if (header.size() < 64) return std::nullopt;
      return OggTiming{static_cast<double>(little_endian(header.substr(36, 4))), 0};
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
