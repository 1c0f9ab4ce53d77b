#include "tags/mpeg/mpeg_frames.h"

#include <string>

#include "tags/toolkit/sample_duration.h"

namespace quillmoor {
namespace {

constexpr unsigned kHeaderSize = 4;
constexpr int kSamplePoints = 8;
constexpr std::size_t kSampleWindow = 8 * 1024;  // more than two frames of the longest kind
constexpr std::size_t kPassBlock = 1 << 20;

// Kilobits per second by table and bitrate index; index 0 is the free format, whose frame
// length no header gives, and 15 is forbidden.
constexpr unsigned kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2/2.5, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2/2.5, II, III
};
constexpr unsigned kSampleRates[3] = {44100, 48000, 32000};  // MPEG 1; halved for 2, again for 2.5

struct FrameHeader {
  unsigned stream = 0;  // version, layer and sample rate: the same in every frame of a stream
  unsigned bitrate_index = 0;
  unsigned sample_rate = 0;
  unsigned samples = 0;
  unsigned length = 0;  // of the whole frame, header included
};

std::optional<FrameHeader> parse_header(const unsigned char* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  const unsigned version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
  const unsigned layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
  const unsigned bitrate_index = p[2] >> 4;
  const unsigned rate_index = (p[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return std::nullopt;
  const bool mpeg1 = version == 3;
  const unsigned table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const unsigned bits_per_second = kBitrates[table][bitrate_index] * 1000;
  FrameHeader header;
  header.stream = version << 4 | layer << 2 | rate_index;
  header.bitrate_index = bitrate_index;
  header.sample_rate = kSampleRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const unsigned padding = (p[2] >> 1) & 1;
  if (layer == 3) {
    header.samples = 384;
    header.length = (12 * bits_per_second / header.sample_rate + padding) * 4;
  } else {
    header.samples = layer == 1 && !mpeg1 ? 576 : 1152;
    header.length = header.samples / 8 * bits_per_second / header.sample_rate + padding;
  }
  return header;
}

const unsigned char* bytes_of(const std::string& buffer) {
  return reinterpret_cast<const unsigned char*>(buffer.data());
}

std::optional<FrameHeader> header_at(const RandomAccessFile& file, std::uint64_t offset) {
  unsigned char bytes[kHeaderSize];
  const auto got = file.read_at(offset, reinterpret_cast<char*>(bytes), kHeaderSize);
  if (!got.ok() || got.value() < kHeaderSize) return std::nullopt;
  return parse_header(bytes);
}

// The bitrate index of the first frame of `stream` at or after `offset` that is followed by
// another, so that a chance sync pattern inside the audio data is not taken for a frame.
std::optional<unsigned> bitrate_near(const RandomAccessFile& file, std::uint64_t offset,
                                     unsigned stream, std::string& window) {
  const auto got = file.read_at(offset, window.data(), window.size());
  if (!got.ok()) return std::nullopt;
  const unsigned char* p = bytes_of(window);
  const auto of_stream = [&](std::size_t at) -> std::optional<FrameHeader> {
    if (at + kHeaderSize > got.value()) return std::nullopt;
    auto header = parse_header(p + at);
    if (!header || header->stream != stream) return std::nullopt;
    return header;
  };
  for (std::size_t at = 0; at + kHeaderSize <= got.value(); ++at) {
    const auto header = of_stream(at);
    if (header && of_stream(at + header->length)) return header->bitrate_index;
  }
  return std::nullopt;
}

}  // namespace

bool bitrate_varies(const RandomAccessFile& file, std::uint64_t first_frame,
                    std::uint64_t last_frame) {
  const auto first = header_at(file, first_frame);
  if (!first || last_frame <= first_frame) return false;
  const std::uint64_t span = last_frame - first_frame;
  std::string window(kSampleWindow, '\0');
  for (int point = 1; point < kSamplePoints; ++point) {
    const std::uint64_t offset = first_frame + span / kSamplePoints * point;
    const auto bitrate = bitrate_near(file, offset, first->stream, window);
    if (bitrate && *bitrate != first->bitrate_index) return true;
  }
  return false;
}

std::optional<double> counted_duration(const RandomAccessFile& file, std::uint64_t first_frame,
                                       std::uint64_t last_frame, FirstFrame first_holds) {
  const auto first = header_at(file, first_frame);
  if (!first) return std::nullopt;
  std::string block(kPassBlock, '\0');
  std::uint64_t block_start = first_frame;
  std::size_t block_size = 0;
  std::uint64_t samples = 0;
  const std::uint64_t start = first_frame + (first_holds == FirstFrame::header ? first->length : 0);
  for (std::uint64_t offset = start; offset <= last_frame;) {
    if (offset + kHeaderSize > block_start + block_size) {
      const auto got = file.read_at(offset, block.data(), block.size());
      if (!got.ok()) return std::nullopt;
      block_start = offset;
      block_size = got.value();
      if (block_size < kHeaderSize) break;
    }
    const auto header = parse_header(bytes_of(block) + (offset - block_start));
    if (header && header->stream == first->stream) {
      samples += header->samples;
      offset += header->length;
    } else {
      ++offset;
    }
  }
  return seconds_from_samples(samples, first->sample_rate);
}

}  // namespace quillmoor
