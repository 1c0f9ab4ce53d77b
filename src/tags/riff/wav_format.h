// The format of a WAV file's audio as TagLib reads it from the first "fmt " chunk, for the
// checks and the durations that must reckon as TagLib does. Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/riff/riff_chunks.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

constexpr int kWavPcm = 1;
constexpr int kWavFloat = 3;

struct WavFormat {
  int format = 0;  // the subformat's, for WAVE_FORMAT_EXTENSIBLE
  int channels = 0;
  std::int32_t sample_rate = 0;
  int bits_per_sample = 0;
  std::uint32_t byte_rate = 0;

  // Whether the audio is stored as whole frames of samples, so that its length in bytes gives
  // its sample count.
  bool sampled() const { return format == kWavPcm || format == kWavFloat; }
  // A frame's bytes as TagLib counts them: 0 where the fields give none.
  std::uint32_t frame_size() const {
    return channels > 0 && bits_per_sample > 0
               ? static_cast<std::uint32_t>(channels * ((bits_per_sample + 7) / 8))
               : 0;
  }
};

// None where TagLib reads no format: the chunk is missing or shorter than 16 bytes, or an
// extensible one is not 40 bytes long.
std::optional<WavFormat> wav_format(ByteSource& file, const std::vector<RiffChunk>& chunks);

}  // namespace quillmoor::tags
