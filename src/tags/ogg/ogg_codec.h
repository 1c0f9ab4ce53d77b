// What an Ogg stream's identification header (its first packet) says of its timing, read as
// TagLib reads it for Vorbis, Opus and Speex. Internal to src/tags; pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmoor::tags {

enum class OggCodec { vorbis, opus, speex };

// A stream lasts (last granule position - first - pre_skip) / rate seconds.
struct OggTiming {
  double rate = 0;
  std::int64_t pre_skip = 0;
};

// From the header's first bytes (64 are enough); none where TagLib reads no rate from them.
std::optional<OggTiming> ogg_timing(std::string_view header, OggCodec codec);

}  // namespace quillmoor::tags
