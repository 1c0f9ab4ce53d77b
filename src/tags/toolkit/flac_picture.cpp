/*
 * Walks the structure front to back with one cursor, reading big-endian numbers. Everything up to
 * and including the image's length field must lie in `start`; the image itself may run past it,
 * but not past `size`.
 */
#include "tags/toolkit/flac_picture.h"

#include "tags/toolkit/byte_order.h"

namespace quillmoor::tags {

std::optional<FlacPictureLayout> flac_picture_layout(std::string_view start, std::uint64_t size) {
  if (start.size() < 4) return std::nullopt;
  FlacPictureLayout layout;
  layout.type = static_cast<std::uint32_t>(big_endian(start.substr(0, 4)));
  std::uint64_t at = 4;
  // Reads the length at `at` and steps over field and content: a length of 10 at offset 4 moves
  // `at` to 18 and gives the range {8, 10}.
  const auto length = [&]() -> std::optional<ByteRange> {
    if (at + 4 > start.size()) return std::nullopt;
    const std::uint64_t value = big_endian(start.substr(at, 4));
    if (value > size) return std::nullopt;
    at += 4 + value;
    return ByteRange{at - value, value};
  };
  const auto mime = length();
  if (!mime) return std::nullopt;
  const auto description = length();
  if (!description) return std::nullopt;
  at += 16;  // width, height, depth, colours
  const auto data = length();
  // TagLib's last check covers the ones it makes before.
  if (!data || data->end() > size) return std::nullopt;
  layout.mime = *mime;
  layout.description = *description;
  layout.data = *data;
  return layout;
}

}  // namespace quillmoor::tags
