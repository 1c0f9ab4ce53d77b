#include "tags/input_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/mp4_walk.h"
#include "tags/ogg_pages.h"

namespace quillmoor::tags {
namespace {

bool fits_int(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// TagLib's int length (ms) and bitrate of `frames` samples at `rate` in a file of `size` bytes.
Status check_length(double frames, double rate, std::uint64_t size) {
  const double length = frames * 1000.0 / rate;
  if (fits_int(length + 0.5) && fits_int(static_cast<double>(size) * 8.0 / length + 0.5)) {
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
  return check_length(static_cast<double>(frames), rate, file.size());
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
    default:
      return Status::success();
  }
}

}  // namespace quillmoor::tags
