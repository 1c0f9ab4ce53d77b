#include "tags/riff/riff_input_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/riff/riff_chunks.h"
#include "tags/riff/wav_format.h"
#include "tags/toolkit/int_properties.h"

namespace quillmoor::tags {
namespace {

// The data of the first chunk named `name`, up to `length` bytes.
std::string first_chunk_data(ByteSource& file, const std::vector<RiffChunk>& chunks,
                             std::string_view name, std::size_t length) {
  const auto chunk = first_chunk(chunks, name);
  if (!chunk) return {};
  return file.read(chunk->offset, std::min<std::size_t>(chunk->size, length));
}

// The audio chunk's length as TagLib counts it: the first one whose size and padding add up to
// more than zero as an unsigned int.
double riff_stream_length(const std::vector<RiffChunk>& chunks, std::string_view name) {
  for (const RiffChunk& chunk : chunks) {
    const std::uint32_t length = chunk.size + chunk.padding;
    if (chunk.name == name && length != 0) return length;
  }
  return 0;
}

// An 80-bit extended float as TagLib reads it (infinities and NaNs as 0).
long double extended_float(std::string_view bytes) {
  const auto exponent = static_cast<int>(big_endian(bytes.substr(0, 2)) & 0x7fff);
  const std::uint64_t fraction = big_endian(bytes.substr(2, 8));
  if ((exponent == 0 && fraction == 0) || exponent == 0x7fff) return 0;
  const long double value = std::ldexp(static_cast<long double>(fraction), exponent - 16383 - 63);
  return (bytes[0] & 0x80) ? -value : value;
}

}  // namespace

// TagLib rounds an AIFF's sample rate to an int, then takes the length from the rate as stored.
Status check_aiff_input(ByteSource& file) {
  const auto chunks = riff_chunks(file, true);
  const std::string common = first_chunk_data(file, chunks, "COMM", 18);
  const double stream = riff_stream_length(chunks, "SSND");
  if (common.size() < 18 || stream == 0) return Status::success();
  const double frames = static_cast<double>(big_endian(std::string_view(common).substr(2, 4)));
  const long double rate = extended_float(std::string_view(common).substr(8, 10));
  if (rate < 1.0) return Status::success();
  // Compared as stored: an 80-bit rate can lie beyond the range of a double.
  if (rate + 0.5L >= 2147483648.0L) {
    return Status::failure("the stream claims a sample rate of 2^31 Hz or more, beyond any rate");
  }
  if (frames == 0) return Status::success();
  return check_length(frames, static_cast<double>(rate), stream);
}

// TagLib's WAV length comes from the frame count (the fact chunk's, or the data chunk's length
// in whole frames) at the sample rate, or else from the data length at the byte rate.
Status check_wav_input(ByteSource& file) {
  const auto chunks = riff_chunks(file, false);
  const auto format = wav_format(file, chunks);
  const double stream = riff_stream_length(chunks, "data");
  if (!format || stream == 0) return Status::success();
  std::uint32_t total_samples = 0;
  for (const RiffChunk& chunk : chunks) {
    if (chunk.name != "fact") continue;
    total_samples = static_cast<std::uint32_t>(
        little_endian(file.read(chunk.offset, std::min<std::uint32_t>(chunk.size, 4))));
    if (total_samples != 0) break;
  }
  if (!format->sampled() && total_samples == 0) return Status::success();
  double frames = 0;
  if (format->format != kWavPcm && (format->format != kWavFloat || total_samples != 0)) {
    frames = total_samples;
  } else if (format->frame_size() > 0) {
    frames = static_cast<std::uint32_t>(stream) / format->frame_size();
  }
  const std::int32_t rate = format->sample_rate;
  if (frames > 0 && rate > 0) return check_length(frames, rate, stream);
  const double byte_rate = format->byte_rate;
  if (byte_rate > 0 && !fits_int(stream * 1000.0 / byte_rate + 0.5)) {
    return Status::failure("the stream claims " + std::to_string(stream) + " bytes at " +
                           std::to_string(byte_rate) +
                           " bytes a second, beyond what its length can hold");
  }
  return Status::success();
}

}  // namespace quillmoor::tags
