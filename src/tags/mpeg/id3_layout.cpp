#include "tags/mpeg/id3_layout.h"

#include <algorithm>
#include <string>

namespace quillmoor::tags {

std::optional<ByteRange> id3v2_at_start(ByteSource& file) {
  const std::string header = file.read(0, 10);
  if (header.size() != 10 || header.compare(0, 3, "ID3") != 0) return std::nullopt;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    const auto byte = static_cast<unsigned char>(header[i]);
    if (byte & 0x80) return std::nullopt;  // not a synchsafe size: TagLib sees no tag either
    size = size << 7 | byte;
  }
  const bool has_footer = static_cast<unsigned char>(header[5]) & 0x10;
  const std::uint64_t length = 10 + size + (has_footer ? 10 : 0);
  return ByteRange{0, std::min(length, file.size())};
}

std::optional<std::uint64_t> id3v1_offset(ByteSource& file) {
  if (file.size() < 128 || file.read(file.size() - 128, 3) != "TAG") return std::nullopt;
  return file.size() - 128;
}

std::vector<ByteRange> mpeg_layout(ByteSource& file) {
  return {id3v2_at_start(file).value_or(ByteRange{0, 0})};
}

}  // namespace quillmoor::tags
