#include "tags/flac/flac_read_plan.h"

#include <optional>
#include <string>
#include <string_view>

#include "tags/flac/flac_blocks.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

constexpr int kPadding = 1;
constexpr int kPicture = 6;
// Past a picture block's fields: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptPictureStart = 4096;
// The fields before the image, with a MIME type and a description of the usual lengths.
constexpr std::size_t kLookedAt = 4096;

// The image's offset and length within a PICTURE block of `block_length` bytes whose first bytes
// are `fields`, where TagLib's picture parser takes them so.
std::optional<ByteRange> picture_data(std::string_view fields, std::uint64_t block_length) {
  std::uint64_t at = 4;  // the picture type
  const auto field = [&]() -> std::optional<std::uint64_t> {
    if (at + 4 > fields.size()) return std::nullopt;
    const std::uint64_t value = big_endian(fields.substr(at, 4));
    at += 4;
    // Larger than the block: TagLib's 32-bit sums could wrap where these do not.
    if (value > block_length) return std::nullopt;
    return value;
  };
  const auto mime = field();
  if (!mime) return std::nullopt;
  at += *mime;
  const auto description = field();
  if (!description) return std::nullopt;
  at += *description + 16;  // width, height, depth, colours
  const auto data = field();
  if (!data || at + *data > block_length) return std::nullopt;
  return ByteRange{at, *data};
}

// The blocks after a "fLaC" marker at the start.
void skip_blocks(ByteSource& bytes, ReadAhead& reads) {
  if (bytes.read(0, 4) != "fLaC") return;
  walk_flac_blocks(bytes, 0, [&](const FlacBlock& block) {
    if (block.end() > bytes.size()) return false;  // TagLib stops reading there
    if (block.type == kPadding) reads.skip(block.offset, block.length);
    if (block.type == kPicture) {
      const std::string fields = bytes.read(block.offset, kLookedAt);
      if (const auto data = picture_data(fields, block.length);
          data && data->length > kKeptPictureStart) {
        reads.skip(block.offset + data->offset + kKeptPictureStart,
                   data->length - kKeptPictureStart);
      }
    }
    return true;
  });
}

}  // namespace

void skip_flac_pictures(ReadStream& stream) {
  skip_blocks(stream, stream.reads());
}

}  // namespace quillmoor::tags
