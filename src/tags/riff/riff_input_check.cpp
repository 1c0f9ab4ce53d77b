#include "tags/riff/riff_input_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/riff/riff_chunks.h"
#include "tags/toolkit/int_properties.h"

namespace quillmoor::tags {
namespace {

// The data of the first chunk named `name`, up to `length` bytes.
std::string first_chunk_data(ByteSource& file, const std::vector<RiffChunk>& chunks,
                             std::string_view name, std::size_t length) {
  for (const RiffChunk& chunk : chunks) {
    if (chunk.name == name)
      return file.read(chunk.offset, std::min<std::size_t>(chunk.size, length));
  }
  return {};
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

constexpr int kWavPcm = 1;
constexpr int kWavFloat = 3;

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
  const std::string format_data = first_chunk_data(file, chunks, "fmt ", 40);
  const double stream = riff_stream_length(chunks, "data");
  if (format_data.size() < 16 || stream == 0) return Status::success();
  const std::string_view format_bytes(format_data);
  const auto field16 = [&](std::size_t at) {
    return static_cast<std::int16_t>(little_endian(format_bytes.substr(at, 2)));
  };
  std::uint32_t total_samples = 0;
  for (const RiffChunk& chunk : chunks) {
    if (chunk.name != "fact") continue;
    total_samples = static_cast<std::uint32_t>(
        little_endian(file.read(chunk.offset, std::min<std::uint32_t>(chunk.size, 4))));
    if (total_samples != 0) break;
  }
  int format = field16(0);
  if ((format & 0xffff) == 0xfffe) {
    if (format_data.size() != 40) return Status::success();
    format = field16(24);
  }
  if (format != kWavPcm && format != kWavFloat && total_samples == 0) return Status::success();
  const int channels = field16(2);
  const auto rate = static_cast<std::int32_t>(little_endian(format_bytes.substr(4, 4)));
  const int bits = field16(14);
  double frames = 0;
  if (format != kWavPcm && (format != kWavFloat || total_samples != 0)) {
    frames = total_samples;
  } else if (channels > 0 && bits > 0) {
    frames = static_cast<std::uint32_t>(stream) /
             static_cast<std::uint32_t>(channels * ((bits + 7) / 8));
  }
  if (frames > 0 && rate > 0) return check_length(frames, rate, stream);
  const double byte_rate = static_cast<double>(little_endian(format_bytes.substr(8, 4)));
  if (byte_rate > 0 && !fits_int(stream * 1000.0 / byte_rate + 0.5)) {
    return Status::failure("the stream claims " + std::to_string(stream) + " bytes at " +
                           std::to_string(byte_rate) +
                           " bytes a second, beyond what its length can hold");
  }
  return Status::success();
}

}  // namespace quillmoor::tags
