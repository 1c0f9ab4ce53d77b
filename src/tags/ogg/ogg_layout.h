// Where a tag save may change an Ogg stream. TagLib saves the comment packet (packet 1) by laying
// out anew the pages that hold it, with every other packet on them (the Vorbis setup header
// shares the comment's last page), and where that changes their count, it renumbers every page
// after them. The rewritable ranges are those pages in each version and the numbers and checksums
// of the pages of the same stream after them (in a chain of streams, the next ones stay as they
// are); the other packets on those pages are proven kept by tags/ogg/ogg_packet_check.h. The two
// versions decide together. Internal to src/tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

// The pages of one version that a comment save rewrites, and what they hold.
struct OggCommentRegion {
  ByteRange range;
  std::size_t pages = 0;
  std::uint32_t serial = 0;  // of the first page
  // Of the last page on which a packet ends: a page that ends none has -1, by the format, whatever
  // the page it replaces gave.
  std::int64_t last_granule = 0;
  // The packets with a part on those pages, in order, each with that part only; the comment's
  // place holds nothing.
  std::vector<std::string> packets;
  std::size_t comment_at = 0;    // its index in `packets`
  std::uint64_t open_bytes = 0;  // of the last packet, when it continues after the region
  bool last_continues = false;
};

struct OggCommentRegions {
  std::optional<OggCommentRegion> before;
  std::optional<OggCommentRegion> after;
};

// The region of the original ends where the comment packet does; the edited version's ends at
// the first page end where as many packets are complete, and the open one as long, as there.
OggCommentRegions ogg_comment_regions(ByteSource& before, ByteSource& after);

RewritableRanges ogg_layout(ByteSource& before, ByteSource& after);

}  // namespace quillmoor::tags
