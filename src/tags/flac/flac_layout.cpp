#include "tags/flac/flac_layout.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {

std::vector<ByteRange> flac_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  const auto id3v2 = id3v2_at_start(file);
  if (id3v2) ranges.push_back(*id3v2);
  const auto marker = find(file, "fLaC", id3v2 ? id3v2->end() : 0);
  if (!marker) return ranges;
  std::uint64_t next = *marker + 4;
  for (bool last = false; !last && next < file.size();) {
    const std::string header = file.read(next, 4);
    if (header.size() != 4) break;
    last = static_cast<unsigned char>(header[0]) & 0x80;
    next += 4 + big_endian(std::string_view(header).substr(1, 3));
  }
  ranges.push_back({*marker, std::min(next, file.size()) - *marker});
  if (const auto id3v1 = id3v1_offset(file); id3v1 && *id3v1 >= ranges.back().end()) {
    ranges.push_back({*id3v1, 128});
  }
  return ranges;
}

}  // namespace quillmoor::tags
