#include "tags/mp4/mp4_read_plan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/mp4/mp4_walk.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

// A file of many small top-level boxes is not worth the announcing.
constexpr int kMostTopLevelBoxes = 64;
// Past a data box's header: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptImageStart = 4096;
constexpr std::uint64_t kDataHeader = 16;  // size, "data", type, locale
// After the moov: the headers of the next top-level boxes (free space, the audio's).
constexpr std::uint64_t kPastMoov = 4096;
// Past this the rest of a moov after its cover (large padding) is walked as usual.
constexpr std::uint64_t kMostRest = 64 * 1024;

void expect_moov(ReadStream& stream) {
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

// The data boxes of a covr item as TagLib's parser takes them from the item's bytes after its
// first eight: each by its signed 32-bit size, up to one under 12 bytes or of another name.
void skip_cover_images(ByteSource& bytes, const Mp4Box& covr, ReadAhead& reads) {
  const std::uint64_t start = covr.offset + 8;
  const auto size =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(covr.length - 8, UINT32_MAX));
  for (std::uint32_t at = 0; at < size;) {
    const std::string header =
        bytes.read(start + at, std::min<std::uint32_t>(kDataHeader, size - at));
    const auto length =
        static_cast<std::int32_t>(big_endian(std::string_view(header).substr(0, 4)));
    if (length < 12 || header.size() < 8 || header.compare(4, 4, "data") != 0) return;
    const std::uint64_t image = at + kDataHeader + kKeptImageStart;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(at) + length, size);
    if (image < end) reads.skip(start + image, end - image);
    if (static_cast<std::uint32_t>(length) > UINT32_MAX - at) return;  // TagLib's sum wraps
    at += static_cast<std::uint32_t>(length);
  }
}

}  // namespace

void plan_mp4_reads(ReadStream& stream, bool skip_pictures) {
  if (!skip_pictures) return expect_moov(stream);
  walk_taglib_ilst_items(stream, [&](const Mp4Box& item, const Mp4Box& moov) {
    if (item.name != "covr") return;
    skip_cover_images(stream, item, stream.reads());
    // The walk goes on past the cover: the rest of the moov (its last items, padding) and the
    // headers after it in one read.
    const std::uint64_t end = item.offset + item.length;
    const std::uint64_t rest = std::min(moov.offset + moov.length + kPastMoov, end + kMostRest);
    if (rest > end) stream.reads().expect(end, rest - end);
  });
}

}  // namespace quillmoor::tags
