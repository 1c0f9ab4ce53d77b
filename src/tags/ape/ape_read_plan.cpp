#include "tags/ape/ape_read_plan.h"

#include <apefooter.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {
namespace {

constexpr std::uint64_t kFooterSize = 32;
// Past an image's file name: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptPictureStart = 4096;
// An item's value length, flags, key (at most 255 bytes) and NUL, then the image's file name.
constexpr std::size_t kLookedAt = 8 + 256 + 1024;
constexpr unsigned kBinary = 1;

// Where TagLib looks for the tag's footer: before an ID3v1 tag (which TagLib tells from an APE
// footer's "TAG") or at the end.
std::optional<std::uint64_t> footer_offset(ByteSource& bytes) {
  const std::uint64_t size = bytes.size();
  std::uint64_t end = size;
  if (size >= 131) {
    const std::string data = bytes.read(size - 131, 8);
    if (data.size() == 8 && data.compare(3, 3, "TAG") == 0 && data != "APETAGEX") end = size - 128;
  } else if (size >= 128 && bytes.read(size - 128, 3) == "TAG") {
    end = size - 128;
  }
  if (end < kFooterSize || bytes.read(end - kFooterSize, 8) != "APETAGEX") return std::nullopt;
  return end - kFooterSize;
}

bool is_picture_key(std::string_view key) {
  constexpr std::string_view kPrefix = "Cover Art (";
  return key.size() >= kPrefix.size() &&
         equals_ignoring_ascii_case(key.substr(0, kPrefix.size()), kPrefix);
}

// The items as TagLib's parser walks them, over the tag's data before the footer.
void skip_items(ByteSource& bytes, ReadAhead& reads) {
  const auto footer_at = footer_offset(bytes);
  if (!footer_at) return;
  const std::string footer_bytes = bytes.read(*footer_at, kFooterSize);
  const TagLib::APE::Footer footer(
      TagLib::ByteVector(footer_bytes.data(), static_cast<unsigned int>(footer_bytes.size())));
  const std::uint64_t tag_size = footer.tagSize();
  if (tag_size <= kFooterSize || tag_size > bytes.size() || tag_size > *footer_at + kFooterSize) {
    return;
  }
  const std::uint64_t data_offset = *footer_at + kFooterSize - tag_size;
  const std::uint64_t data_size = tag_size - kFooterSize;
  std::uint64_t at = 0;
  for (unsigned i = 0; i < footer.itemCount() && data_size >= 11 && at <= data_size - 11; ++i) {
    const std::string item =
        bytes.read(data_offset + at,
                   static_cast<std::size_t>(std::min<std::uint64_t>(kLookedAt, data_size - at)));
    const std::size_t key_end = item.find('\0', 8);
    if (item.size() < 8 || key_end == std::string::npos) return;
    const std::uint64_t value_length = little_endian(std::string_view(item).substr(0, 4));
    if (value_length >= data_size || at > data_size - value_length) return;
    const auto flags = static_cast<unsigned>(little_endian(std::string_view(item).substr(4, 4)));
    const std::uint64_t value = key_end + 1;
    const std::size_t name_end = item.find('\0', value);
    if (((flags >> 1) & 3) == kBinary &&
        is_picture_key(std::string_view(item).substr(8, key_end - 8)) &&
        name_end != std::string::npos && name_end < value + value_length) {
      // TagLib takes a value running into the footer as far as the data goes.
      const std::uint64_t kept = name_end + 1 + kKeptPictureStart;
      const std::uint64_t end = std::min(value + value_length, data_size - at);
      if (kept < end) reads.skip(data_offset + at + kept, end - kept);
    }
    at += value + value_length;
  }
}

}  // namespace

void skip_ape_pictures(ReadStream& stream) {
  StreamBytes bytes(stream);
  skip_items(bytes, stream.reads());
}

}  // namespace quillmoor::tags
