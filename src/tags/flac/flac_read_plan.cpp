#include "tags/flac/flac_read_plan.h"

#include <string>
#include <string_view>

#include "tags/flac/flac_blocks.h"
#include "tags/stream/byte_source.h"
#include "tags/toolkit/flac_picture.h"

namespace quillmoor::tags {
namespace {

constexpr int kPicture = 6;
// Past a picture block's fields: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptPictureStart = 4096;
// The fields before the image: a glance holds them in all but rare blocks, then as far as this,
// with a MIME type and a description of the usual lengths.
constexpr std::size_t kGlance = 256;
constexpr std::size_t kLookedAt = 4096;

// The blocks after a "fLaC" marker at the start.
void skip_blocks(ByteSource& bytes, ReadAhead& reads) {
  if (bytes.read(0, 4) != "fLaC") return;
  std::string fields;  // reused from picture to picture
  walk_flac_blocks(bytes, 0, [&](const FlacBlock& block) {
    if (block.end() > bytes.size()) return false;  // TagLib stops reading there
    if (reads.fetched_whole(block.offset, block.end())) return true;
    if (block.type == kFlacPaddingBlock) reads.skip(block.offset, block.length);
    if (block.type == kPicture) {
      // Where the glance finds the fields, the longer look finds the same ones.
      const auto look = [&](std::size_t length) {
        bytes.read_into(block.offset, length, fields);
        return flac_picture_layout(fields, block.length);
      };
      auto picture = look(kGlance);
      if (!picture && block.length > kGlance) picture = look(kLookedAt);
      if (picture && picture->data.length > kKeptPictureStart) {
        reads.skip(block.offset + picture->data.offset + kKeptPictureStart,
                   picture->data.length - kKeptPictureStart);
      }
    }
    return true;
  });
}

}  // namespace

void skip_flac_pictures(ReadStream& stream) { skip_blocks(stream, stream.reads()); }

}  // namespace quillmoor::tags
