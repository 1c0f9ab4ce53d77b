#include "tags/ogg/ogg_layout.h"

#include "tags/ogg/ogg_pages.h"

namespace quillmoor::tags {
namespace {

// The packets completed on the region's pages, the last one open or not.
std::size_t completed(const OggCommentRegion& region) {
  return region.packets.size() - (region.last_continues ? 1 : 0);
}

// The region of `file` from the first page holding packet 1: up to the page where packet 1 ends
// when `like` is null, else up to the first page end that matches `like` in completed packets
// and the length of the open one. None when the stream ends first.
std::optional<OggCommentRegion> comment_region(ByteSource& file, const OggCommentRegion* like) {
  const auto start = find(file, "OggS", 0);
  if (!start) return std::nullopt;
  std::size_t packet = 0;  // the packet the next segment belongs to
  bool inside = false;
  bool new_packet = true;  // the next segment starts a packet
  OggCommentRegion region;
  for (std::uint64_t offset = *start;;) {
    const auto page = ogg_page(file, offset);
    if (!page) return std::nullopt;
    if (!inside) {
      std::size_t last = packet;  // the last packet with a segment on this page
      for (std::size_t s = 0; s + 1 < page->segments.size(); ++s) {
        if (static_cast<unsigned char>(page->segments[s]) < 255) ++last;
      }
      inside = packet <= 1 && last >= 1;
      if (inside) {
        region.range.offset = page->offset;
        region.serial = page->serial;
      }
    }
    std::uint64_t data = ogg_page_data(*page);
    bool packet_ends = false;
    for (const char lacing : page->segments) {
      const auto size = static_cast<unsigned char>(lacing);
      if (inside) {
        if (new_packet) {
          if (packet == 1) region.comment_at = region.packets.size();
          region.packets.emplace_back();
          region.open_bytes = 0;
        }
        if (packet != 1) region.packets.back() += file.read(data, size);
        region.open_bytes += size;
      }
      data += size;
      new_packet = size < 255;
      if (new_packet) ++packet;
      packet_ends = packet_ends || new_packet;
    }
    if (inside) {
      ++region.pages;
      region.range.length = page->offset + page->size - region.range.offset;
      if (packet_ends) region.last_granule = page->granule_position;
      region.last_continues = !new_packet;
      if (!region.last_continues) region.open_bytes = 0;
      if (packet > 1) {
        if (!like) return region;
        if (completed(region) == completed(*like) &&
            region.last_continues == like->last_continues &&
            region.open_bytes == like->open_bytes) {
          return region;
        }
        if (completed(region) > completed(*like)) return std::nullopt;
      }
    }
    if (page->last_of_stream) return std::nullopt;
    offset += page->size;
  }
}

// The sequence number and checksum of each page after `offset` up to the end of the stream
// `serial`: in a chain of streams, the pages of the next one are never renumbered.
void add_page_numbers(ByteSource& file, std::uint64_t offset, std::uint32_t serial,
                      std::vector<ByteRange>& ranges) {
  while (const auto page = ogg_page(file, offset)) {
    if (page->serial != serial) break;
    ranges.push_back({page->offset + 18, 8});
    if (page->last_of_stream) break;
    offset += page->size;
  }
}

}  // namespace

OggCommentRegions ogg_comment_regions(ByteSource& before, ByteSource& after) {
  OggCommentRegions regions;
  regions.before = comment_region(before, nullptr);
  if (regions.before) regions.after = comment_region(after, &*regions.before);
  // Laid out unlike the original: the region TagLib would write, for the checks to name the change.
  if (!regions.after) regions.after = comment_region(after, nullptr);
  return regions;
}

RewritableRanges ogg_layout(ByteSource& before, ByteSource& after) {
  const OggCommentRegions regions = ogg_comment_regions(before, after);
  RewritableRanges ranges;
  if (regions.before) ranges.before.push_back(regions.before->range);
  if (regions.after) ranges.after.push_back(regions.after->range);
  if (regions.before && regions.after && regions.before->pages != regions.after->pages) {
    add_page_numbers(before, regions.before->range.end(), regions.before->serial, ranges.before);
    add_page_numbers(after, regions.after->range.end(), regions.after->serial, ranges.after);
  }
  return ranges;
}

}  // namespace quillmoor::tags
