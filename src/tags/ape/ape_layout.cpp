#include "tags/ape/ape_layout.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {
namespace {

// An APE tag whose footer ends where the ID3v1 tag starts, or at the end of the file.
std::optional<ByteRange> ape_tag(ByteSource& file, std::uint64_t end) {
  if (end < 32) return std::nullopt;
  const std::string footer = file.read(end - 32, 32);
  if (footer.size() != 32 || footer.compare(0, 8, "APETAGEX") != 0) return std::nullopt;
  const std::uint64_t size = little_endian(std::string_view(footer).substr(12, 4));
  const bool has_header = little_endian(std::string_view(footer).substr(20, 4)) & 0x80000000u;
  const std::uint64_t length = std::min(end, size + (has_header ? 32 : 0));
  return ByteRange{end - length, length};
}

}  // namespace

std::vector<ByteRange> ape_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  const auto id3v1 = id3v1_offset(file);
  const std::uint64_t tags_end = id3v1.value_or(file.size());
  // A new APE tag goes where the ID3v1 tag starts, or at the end.
  ranges.push_back(ape_tag(file, tags_end).value_or(ByteRange{tags_end, 0}));
  if (id3v1) ranges.push_back({*id3v1, 128});
  return ranges;
}

}  // namespace quillmoor::tags
