#include "tags/mpeg/id3_layout.h"

#include <algorithm>
#include <string>

namespace quillmoor::tags {
namespace {

struct Id3v2Header {
  std::uint64_t length = 0;  // of the whole tag, as TagLib's header reads it
  bool sized = false;        // false: the size bytes are not synchsafe, so TagLib reads size 0
};

std::optional<Id3v2Header> id3v2_header(ByteSource& file, std::uint64_t offset) {
  const std::string header = file.read(offset, 10);
  if (header.size() != 10 || header.compare(0, 3, "ID3") != 0) return std::nullopt;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    const auto byte = static_cast<unsigned char>(header[i]);
    if (byte & 0x80) return Id3v2Header{10, false};
    size = size << 7 | byte;
  }
  const bool has_footer = static_cast<unsigned char>(header[5]) & 0x10;
  return Id3v2Header{10 + size + (has_footer ? 10 : 0), true};
}

}  // namespace

std::optional<ByteRange> id3v2_at_start(ByteSource& file) {
  const auto first = id3v2_header(file, 0);
  // Not a synchsafe size: TagLib takes the 10-byte header for an empty tag, and its save would
  // put the new tag in place of that header alone, leaving the old tag's frames behind as audio.
  // No range is offered, so the save check refuses such a save.
  if (!first || !first->sized) return std::nullopt;
  // TagLib takes ID3v2 tags that follow the first one at once (some versions of Windows Media
  // Player write two) for the first one's padding, which its save overwrites.
  std::uint64_t length = first->length;
  while (const auto next = id3v2_header(file, length)) length += next->length;
  return ByteRange{0, std::min(length, file.size())};
}

std::optional<std::uint64_t> id3v1_offset(ByteSource& file) {
  const std::uint64_t size = file.size();
  if (size < 128) return std::nullopt;
  if (size >= 131) {
    const std::string data = file.read(size - 131, 8);
    if (data.size() != 8 || data.compare(3, 3, "TAG") != 0 || data == "APETAGEX") {
      return std::nullopt;
    }
  } else if (file.read(size - 128, 3) != "TAG") {
    return std::nullopt;
  }
  return size - 128;
}

std::vector<ByteRange> mpeg_layout(ByteSource& file) {
  return {id3v2_at_start(file).value_or(ByteRange{0, 0})};
}

}  // namespace quillmoor::tags
