#include "tags/input_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tags/mp4_walk.h"
#include "tags/ogg_pages.h"

namespace quillmoor::tags {
namespace {

bool fits_int(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// TagLib's int length (ms) and bitrate of `frames` samples at `rate` over `size` bytes.
Status check_length(double frames, double rate, double size) {
  const double length = frames * 1000.0 / rate;
  if (fits_int(length + 0.5) && fits_int(size * 8.0 / length + 0.5)) {
    return Status::success();
  }
  return Status::failure("the stream claims " + std::to_string(frames) + " samples at " +
                         std::to_string(rate) + " Hz, beyond what its length can hold");
}

// An Ogg stream's length from the granule positions of its first and last pages, less `skip`.
Status check_granule_span(ByteSource& file, double rate, std::int64_t skip) {
  const auto first_offset = find(file, "OggS", 0);
  const auto last_offset = rfind(file, "OggS");
  if (!first_offset || !last_offset) return Status::success();
  const auto first = ogg_page(file, *first_offset);
  const auto last = ogg_page(file, *last_offset);
  if (!first || !last || first->granule_position < 0 || last->granule_position < 0 || rate <= 0) {
    return Status::success();
  }
  const std::int64_t frames = last->granule_position - first->granule_position - skip;
  if (frames <= 0) return Status::success();
  return check_length(static_cast<double>(frames), rate, static_cast<double>(file.size()));
}

Status check_vorbis(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 28);
  if (header.size() < 28 || header.compare(0, 7, "\x01vorbis") != 0) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(12, 4))), 0);
}

Status check_opus(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 12);
  if (header.size() < 12 || header.compare(0, 8, "OpusHead") != 0) return Status::success();
  const auto pre_skip = static_cast<std::int64_t>(little_endian(header.substr(10, 2)));
  return check_granule_span(file, 48000.0, pre_skip);
}

Status check_speex(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 64);
  if (header.size() < 64) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(36, 4))), 0);
}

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

// TagLib reads the header after an ID3v2 tag at the start, or else at the first "MAC " from
// there on; where that search finds none, six bytes further on. Each such place is checked.
Status check_ape(ByteSource& file) {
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

// The data, mean and name boxes of each item of an ilst tag carry a type, which TagLib keeps in
// an enum whose values end at 255. TagLib reads an item's children from the eighth byte on (also
// after a 64-bit size), and a type cut short by the item's end from the bytes that are left.
Status check_mp4_item_types(ByteSource& file) {
  std::optional<std::string> damage;
  walk_mp4(file, [&](const Mp4Box& item, const std::vector<Mp4Box>& path) {
    if (damage || path.empty() || path.back().name != "ilst") return;
    const std::uint64_t end = item.offset + item.length;
    for (std::uint64_t at = item.offset + 8; at + 8 <= end && !damage;) {
      const std::string header = file.read(at, std::min<std::uint64_t>(12, end - at));
      if (header.size() < 8) break;
      const std::uint64_t length = big_endian(std::string_view(header).substr(0, 4));
      const std::string name = header.substr(4, 4);
      const std::uint64_t type = big_endian(std::string_view(header).substr(8));
      if (length < 12 || length > 0x7fffffff) break;  // where TagLib stops reading the item
      if ((name == "data" || name == "mean" || name == "name") && type > 255) {
        damage = "the item at byte " + std::to_string(item.offset) + " has a " + name +
                 " box of type " + std::to_string(type) + ", which no MP4 type has";
      }
      at += length;
    }
  });
  return damage ? Status::failure(*damage) : Status::success();
}

}  // namespace

Status check_taglib_input(Container container, ByteSource& file) {
  switch (container) {
    case Container::ogg_vorbis:
      return check_vorbis(file);
    case Container::opus:
      return check_opus(file);
    case Container::speex:
      return check_speex(file);
    case Container::mp4:
      return check_mp4_item_types(file);
    case Container::ape:
      return check_ape(file);
    default:
      return Status::success();
  }
}

}  // namespace quillmoor::tags
