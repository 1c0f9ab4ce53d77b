// Ogg pages and packets read the way TagLib's Ogg reader reads them: from the first "OggS" on,
// page after page. Internal to src/tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

struct OggPage {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // header, segment table and data
  std::int64_t granule_position = 0;
  std::uint32_t serial = 0;
  bool first_of_stream = false;
  bool last_of_stream = false;
  std::string segments;  // the lacing values
};

// The page whose header starts at `offset`, or none where TagLib finds no valid one.
std::optional<OggPage> ogg_page(ByteSource& file, std::uint64_t offset);

// Where the page's data (its segments, in order) begins.
inline std::uint64_t ogg_page_data(const OggPage& page) {
  return page.offset + 27 + page.segments.size();
}

// Packet `index` of the stream, read where its pages hold it rather than copied out of them: the
// page walk goes only as far as the reads ask. Offsets are the packet's own.
class OggPacket final : public ByteSource {
 public:
  // Reads `file`, which must outlive this.
  OggPacket(ByteSource& file, std::size_t index);
  OggPacket(const OggPacket&) = delete;
  OggPacket& operator=(const OggPacket&) = delete;

  // All of it, walking every page it spans.
  std::uint64_t size() override;
  void read_into(std::uint64_t offset, std::size_t length, std::string& out) override;
  // Where the bytes lie within one page.
  std::optional<std::string_view> view(std::uint64_t offset, std::size_t length) override;
  // Whether TagLib's Ogg reader finds the packet, which it reads as empty where not: the packet
  // ends, after valid pages only, on a page that does not end the stream.
  bool found();
  // Where the file holds the packet's bytes [offset, offset + length), in order.
  std::vector<ByteRange> file_ranges(std::uint64_t offset, std::uint64_t length);

 private:
  // Walks on until `end` bytes of the packet are located or its pages end.
  void locate(std::uint64_t end);

  struct Piece {
    std::uint64_t packet_offset = 0;
    ByteRange bytes;  // in the file
  };
  ByteSource& file_;
  std::size_t index_;
  std::optional<std::uint64_t> next_page_;  // none once the walk is over
  std::size_t current_ = 0;                 // the packet the next segment belongs to
  std::vector<Piece> pieces_;
  std::uint64_t located_ = 0;
  bool found_ = false;
};

// The codec's mark before the comments of an Ogg comment packet: "\3vorbis", "OpusTags", none.
constexpr std::size_t kVorbisMark = 7;
constexpr std::size_t kOpusMark = 8;
constexpr std::size_t kSpeexMark = 0;

// Where the comment lies in the comment packet: after the codec's mark, of `mark` bytes.
ByteRange ogg_comment_range(OggPacket& packet, std::size_t mark);

// Up to `length` leading bytes of packet `index` of the stream.
std::string ogg_packet_start(ByteSource& file, std::size_t index, std::size_t length);

}  // namespace quillmoor::tags
