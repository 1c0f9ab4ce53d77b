// Ogg pages and packets read the way TagLib's Ogg reader reads them: from the first "OggS" on,
// page after page. Internal to src/tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

struct OggPage {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // header, segment table and data
  std::int64_t granule_position = 0;
  std::uint32_t serial = 0;
  bool last_of_stream = false;
  std::string segments;  // the lacing values
};

// The page whose header starts at `offset`, or none where TagLib finds no valid one.
std::optional<OggPage> ogg_page(ByteSource& file, std::uint64_t offset);

// Where the page's data (its segments, in order) begins.
inline std::uint64_t ogg_page_data(const OggPage& page) {
  return page.offset + 27 + page.segments.size();
}

// Up to `length` leading bytes of packet `index` of the stream.
std::string ogg_packet_start(ByteSource& file, std::size_t index, std::size_t length);

}  // namespace quillmoor::tags
