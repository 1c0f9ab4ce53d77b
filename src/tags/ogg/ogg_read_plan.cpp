#include "tags/ogg/ogg_read_plan.h"

#include <string>
#include <string_view>

#include "tags/ogg/ogg_pages.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

// What the first read holds of the comment packet, which starts within the first few KiB.
constexpr std::size_t kLooked = 32 * 1024;
// A page carries at most 255 segments of 255 bytes behind its 27-byte header and the table.
constexpr std::uint64_t kPageData = 255 * 255;
constexpr std::uint64_t kPageHeader = 27 + 255;
// Comments after the one that runs past the bytes looked at are short ones, as taggers write.
constexpr std::uint64_t kSlack = 8 * 1024;

// The packet's length from its length fields: the vendor string, then each comment's; where a
// comment runs past `start`, it and some slack.
std::uint64_t comment_packet_length(std::string_view start, std::size_t prefix) {
  std::uint64_t at = prefix;
  const auto field = [&](std::uint64_t offset) -> std::optional<std::uint64_t> {
    if (offset + 4 > start.size()) return std::nullopt;
    return little_endian(start.substr(offset, 4));
  };
  const auto vendor = field(at);
  if (!vendor) return 0;
  at += 4 + *vendor;
  const auto count = field(at);
  if (!count) return 0;
  at += 4;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto length = field(at);
    if (!length) return at + kSlack;
    at += 4 + *length;
    if (at > start.size()) return at + kSlack;
  }
  return at + 1;  // Vorbis' framing bit
}

}  // namespace

void expect_ogg_comment_packet(ReadStream& stream, std::size_t prefix) {
  ByteSource& bytes = stream;
  // The packet first: its search for the first page is then the first read, and sizes the head.
  const std::string packet = ogg_packet_start(bytes, 1, kLooked);
  const auto first = ogg_page(bytes, 0);
  const std::uint64_t length = first ? comment_packet_length(packet, prefix) : 0;
  if (length > kLooked) {
    const std::uint64_t pages = length / kPageData + 1;
    stream.reads().expect(first->offset + first->size, length + pages * kPageHeader);
  }
}

}  // namespace quillmoor::tags
