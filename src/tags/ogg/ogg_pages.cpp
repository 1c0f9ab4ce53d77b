/*
 * Parses Ogg page headers and follows packets through the lacing values, moving from page to page
 * by adding each page's size to its offset. A segment of 255 bytes continues its packet and a
 * shorter one ends it, so a packet can run on over page boundaries.
 */
#include "tags/ogg/ogg_pages.h"

#include <algorithm>

namespace quillmoor::tags {

std::optional<OggPage> ogg_page(ByteSource& file, std::uint64_t offset) {
  const std::string header = file.read(offset, 27);
  if (header.size() != 27 || header.compare(0, 4, "OggS") != 0) return std::nullopt;
  const std::size_t count = static_cast<unsigned char>(header[26]);
  OggPage page;
  page.offset = offset;
  page.granule_position = static_cast<std::int64_t>(little_endian(header.substr(6, 8)));
  page.serial = static_cast<std::uint32_t>(little_endian(header.substr(14, 4)));
  page.last_of_stream = static_cast<unsigned char>(header[5]) & 0x04;
  page.segments = file.read(offset + 27, count);
  // A page without segments counts as no page, as does one whose segment table is cut off.
  if (count == 0 || page.segments.size() != count) return std::nullopt;
  page.size = 27 + count;
  // Lacing values 255, 255 and 10 give 27 + 3 + 520 = 550 bytes.
  for (const char lacing : page.segments) page.size += static_cast<unsigned char>(lacing);
  return page;
}

std::string ogg_packet_start(ByteSource& file, std::size_t index, std::size_t length) {
  std::string packet;
  std::size_t current = 0;  // the packet the next segment belongs to
  // Without an "OggS" the walk starts at the end of the file, where no header can be read, and the
  // result is empty.
  const auto start = find(file, "OggS", 0);
  // No further than the bytes asked for: the pages after them are not read.
  for (std::uint64_t offset = start.value_or(file.size());
       current <= index && packet.size() < length;) {
    const auto page = ogg_page(file, offset);
    if (!page) break;
    std::uint64_t data = ogg_page_data(*page);
    for (const char lacing : page->segments) {
      const auto size = static_cast<unsigned char>(lacing);
      if (current == index && packet.size() < length) {
        packet += file.read(data, std::min<std::size_t>(size, length - packet.size()));
      }
      data += size;
      // A packet of exactly 255 bytes has the lacing values 255 and 0, and the zero ends it.
      if (size < 255 && ++current > index) break;
    }
    if (page->last_of_stream) break;
    offset += page->size;
  }
  return packet;
}

}  // namespace quillmoor::tags
