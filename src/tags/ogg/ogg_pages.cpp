/*
 * Parses Ogg pages and presents one packet as a byte source over the file. Reads first have locate
 * walk the pages from where it last stopped, adding pieces that each map a stretch of packet
 * offsets to file bytes, then translate their own offsets through those pieces. The walk only
 * moves forward and its state is kept, so later reads reuse it; size and found run it to its end.
 */
#include "tags/ogg/ogg_pages.h"

#include <algorithm>

namespace quillmoor::tags {

std::optional<OggPage> ogg_page(ByteSource& file, std::uint64_t offset) {
  const std::string header = file.read(offset, 27);
  if (header.size() != 27 || header.compare(0, 4, "OggS") != 0) return std::nullopt;
  const std::size_t count = static_cast<unsigned char>(header[26]);
  OggPage page;
  page.offset = offset;
  page.granule_position = static_cast<std::int64_t>(little_endian(header.substr(6, 8)));
  page.serial = static_cast<std::uint32_t>(little_endian(header.substr(14, 4)));
  page.first_of_stream = static_cast<unsigned char>(header[5]) & 0x02;
  page.last_of_stream = static_cast<unsigned char>(header[5]) & 0x04;
  page.segments = file.read(offset + 27, count);
  if (count == 0 || page.segments.size() != count) return std::nullopt;
  page.size = 27 + count;
  // Lacing values 255, 255 and 10 give 27 + 3 + 520 = 550 bytes.
  for (const char lacing : page.segments) page.size += static_cast<unsigned char>(lacing);
  return page;
}

OggPacket::OggPacket(ByteSource& file, std::size_t index)
    : file_(file), index_(index), next_page_(find(file, "OggS", 0)) {}

void OggPacket::locate(std::uint64_t end) {
  while (next_page_ && located_ < end) {
    const auto page = ogg_page(file_, *next_page_);
    if (!page) {
      next_page_.reset();
      return;
    }
    std::uint64_t data = ogg_page_data(*page);
    bool ended = false;
    for (const char lacing : page->segments) {
      const auto size = static_cast<unsigned char>(lacing);
      if (current_ == index_ && data < file_.size()) {
        // What the file holds of it: a short file gives TagLib a short packet.
        const std::uint64_t held = std::min<std::uint64_t>(size, file_.size() - data);
        // Segments that touch extend the last piece, so a packet has at most one piece per page;
        // the next page's header breaks the run.
        if (!pieces_.empty() && pieces_.back().bytes.end() == data) {
          pieces_.back().bytes.length += held;
        } else if (held > 0) {
          pieces_.push_back({located_, {data, held}});
        }
        located_ += held;
      }
      data += size;
      // A lacing value below 255 ends a packet: 600 bytes are laced 255, 255, 90, and 510 bytes
      // 255, 255, 0. Packets before the wanted one are counted here too.
      if (size < 255 && current_++ == index_) {
        ended = true;
        break;
      }
    }
    if (ended) found_ = !page->last_of_stream;
    // Cleared first, so the walk stays over once the packet has ended or the stream's last page is
    // read.
    next_page_.reset();
    if (!ended && !page->last_of_stream) next_page_ = page->offset + page->size;
  }
}

std::uint64_t OggPacket::size() {
  locate(UINT64_MAX);
  return located_;
}

bool OggPacket::found() {
  locate(UINT64_MAX);
  return found_;
}

std::vector<ByteRange> OggPacket::file_ranges(std::uint64_t offset, std::uint64_t length) {
  locate(offset + length);
  std::vector<ByteRange> ranges;
  const std::uint64_t end = std::min(offset + length, located_);
  for (const Piece& piece : pieces_) {
    const std::uint64_t piece_end = piece.packet_offset + piece.bytes.length;
    if (piece_end <= offset || piece.packet_offset >= end) continue;
    const std::uint64_t from = std::max(offset, piece.packet_offset);
    const std::uint64_t to = std::min(end, piece_end);
    ranges.push_back({piece.bytes.offset + (from - piece.packet_offset), to - from});
  }
  return ranges;
}

void OggPacket::read_into(std::uint64_t offset, std::size_t length, std::string& out) {
  const std::vector<ByteRange> ranges = file_ranges(offset, length);
  // Most reads lie within one page: straight into `out`, without a copy in between.
  if (ranges.size() == 1) {
    file_.read_into(ranges.front().offset, static_cast<std::size_t>(ranges.front().length), out);
    return;
  }
  // With no ranges, as for a read past the packet's end, `out` stays empty.
  out.clear();
  std::string piece;
  for (const ByteRange& range : ranges) {
    file_.read_into(range.offset, static_cast<std::size_t>(range.length), piece);
    out += piece;
  }
}

std::optional<std::string_view> OggPacket::view(std::uint64_t offset, std::size_t length) {
  locate(offset + length);
  for (const Piece& piece : pieces_) {
    // Pieces lie in packet order, so the first byte was in an earlier piece that ends too soon:
    // the bytes span pages.
    if (offset < piece.packet_offset) break;
    if (offset + length <= piece.packet_offset + piece.bytes.length)
      return file_.view(piece.bytes.offset + (offset - piece.packet_offset), length);
  }
  return std::nullopt;
}

ByteRange ogg_comment_range(OggPacket& packet, std::size_t mark) {
  const std::uint64_t size = packet.size();
  // With a mark of 7, a packet of 100 bytes gives {7, 93}; one of 5 bytes gives the empty range
  // {5, 0}, where the subtraction would wrap.
  return size > mark ? ByteRange{mark, size - mark} : ByteRange{size, 0};
}

std::string ogg_packet_start(ByteSource& file, std::size_t index, std::size_t length) {
  return OggPacket(file, index).read(0, length);
}

}  // namespace quillmoor::tags
