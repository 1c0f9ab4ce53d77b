#include "tags/mp4/mp4_read_plan.h"

#include "tags/mp4/mp4_walk.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

// A file of many small top-level boxes is not worth the announcing.
constexpr int kMostTopLevelBoxes = 64;

}  // namespace

void expect_mp4_moov(ReadStream& stream) {
  ByteSource& bytes = stream;
  std::uint64_t offset = 0;
  for (int i = 0; i < kMostTopLevelBoxes && offset < bytes.size(); ++i) {
    const Mp4Header header = read_mp4_header(bytes, offset);
    if (header.damage) break;
    if (header.box.name == "moov") {
      stream.reads().expect(header.box.offset, header.box.length);
      break;
    }
    offset += header.box.length;
  }
}

}  // namespace quillmoor::tags
