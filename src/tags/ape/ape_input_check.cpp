#include "tags/ape/ape_input_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tags/toolkit/int_properties.h"

namespace quillmoor::tags {
namespace {

// TagLib's APE bitrate divides a stream length that its tag offsets can make as large as
// 2^32 + 2^29 bytes beyond the file, in either direction.
constexpr double kApeStreamLengthBound = 4831838208.0;

// The frame count and sample rate TagLib reads from a Monkey's Audio header at `offset`, if there
// is one: 0 frames where TagLib reads none.
std::optional<std::pair<std::uint32_t, std::int32_t>> ape_frames(ByteSource& file,
                                                                 std::uint64_t offset) {
  const std::string start = file.read(offset, 6);
  if (start.size() < 6 || start.compare(0, 4, "MAC ") != 0) return std::nullopt;
  const auto version = little_endian(start.substr(4, 2));
  std::uint32_t frames = 0, blocks_per_frame = 0, final_blocks = 0;
  std::int32_t rate = 0;
  if (version >= 3980) {
    const std::string descriptor = file.read(offset + 8, 44);
    if (descriptor.size() < 44) return std::make_pair(0u, 0);
    // TagLib skips the descriptor's length less 52, as an unsigned int.
    const std::uint32_t skip =
        static_cast<std::uint32_t>(little_endian(descriptor.substr(0, 4))) - 52;
    const std::string header = file.read(offset + 52 + skip, 24);
    if (header.size() < 24) return std::make_pair(0u, 0);
    rate = static_cast<std::int32_t>(little_endian(header.substr(20, 4)));
    frames = static_cast<std::uint32_t>(little_endian(header.substr(12, 4)));
    blocks_per_frame = static_cast<std::uint32_t>(little_endian(header.substr(4, 4)));
    final_blocks = static_cast<std::uint32_t>(little_endian(header.substr(8, 4)));
  } else {
    const std::string header = file.read(offset + 6, 26);
    if (header.size() < 26) return std::make_pair(0u, 0);
    const auto level = little_endian(header.substr(0, 2));
    blocks_per_frame = version >= 3950                                         ? 73728 * 4
                       : version >= 3900 || (version >= 3800 && level == 4000) ? 73728
                                                                               : 9216;
    rate = static_cast<std::int32_t>(little_endian(header.substr(6, 4)));
    frames = static_cast<std::uint32_t>(little_endian(header.substr(18, 4)));
    final_blocks = static_cast<std::uint32_t>(little_endian(header.substr(22, 4)));
  }
  if (frames == 0) return std::make_pair(0u, rate);
  return std::make_pair((frames - 1) * blocks_per_frame + final_blocks, rate);
}

// The length of an ID3v2 tag at the start of the file as TagLib reads it (10 where its size
// bytes are damaged), 0 without one.
std::uint64_t id3v2_length(ByteSource& file) {
  const std::string header = file.read(0, 10);
  if (header.compare(0, 3, "ID3") != 0) return 0;
  if (header.size() < 10) return 10;
  std::uint64_t size = 0;
  for (const char c : header.substr(6, 4)) {
    if (c & 0x80) return 10;
    size = size << 7 | static_cast<unsigned char>(c);
  }
  return size + 10 + ((header[5] & 0x10) ? 10 : 0);
}

}  // namespace

// TagLib reads the header after an ID3v2 tag at the start, or else at the first "MAC " from
// there on; where that search finds none, six bytes further on. Each such place is checked.
Status check_ape_input(ByteSource& file) {
  const std::uint64_t start = id3v2_length(file);
  std::vector<std::uint64_t> offsets = {start, start + 6};
  if (const auto found = find(file, "MAC ", start)) offsets.push_back(*found);
  for (const std::uint64_t offset : offsets) {
    const auto frames = ape_frames(file, offset);
    if (!frames || frames->first == 0 || frames->second <= 0) continue;
    if (const Status status =
            check_length(frames->first, frames->second, kApeStreamLengthBound + file.size());
        !status.ok()) {
      return status;
    }
  }
  return Status::success();
}

}  // namespace quillmoor::tags
