#include "tags/mpeg/id3_layout.h"

#include <algorithm>
#include <string>

#include "tags/mpeg/id3v2_space.h"

namespace quillmoor::tags {

std::optional<ByteRange> id3v2_at_start(ByteSource& file) {
  const auto first = id3v2_space_at_start(file);
  // Not a synchsafe size: TagLib takes the 10-byte header for an empty tag, and its save would
  // put the new tag in place of that header alone, leaving the old tag's frames behind as audio.
  // No range is offered, so the save check refuses such a save.
  if (!first || !first->header.synchsafe) return std::nullopt;
  // TagLib takes ID3v2 tags that follow the first one at once (some versions of Windows Media
  // Player write two) for the first one's padding, which its save overwrites.
  std::uint64_t length = first->held;
  while (const auto next = read_marked_id3v2_header(file, length)) length += next->complete();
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

TagPadding id3v2_padding_at_start(ByteSource& file) {
  const auto tag = id3v2_space_at_start(file);
  return tag ? TagPadding{id3v2_padding(file, *tag), 1} : TagPadding{};
}

}  // namespace quillmoor::tags
