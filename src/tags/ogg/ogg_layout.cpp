#include "tags/ogg/ogg_layout.h"

#include <cstddef>
#include <optional>

#include "tags/ogg/ogg_pages.h"

namespace quillmoor::tags {
namespace {

// The pages that hold the comment packet (packet 1), and how many they are.
struct CommentPages {
  ByteRange range;
  std::size_t pages = 0;
};

std::optional<CommentPages> ogg_comment_pages(ByteSource& file) {
  const auto start = find(file, "OggS", 0);
  if (!start) return std::nullopt;
  std::size_t packet = 0;
  std::optional<std::uint64_t> first;
  std::size_t pages = 0;
  for (std::uint64_t offset = *start;;) {
    const auto page = ogg_page(file, offset);
    if (!page) return std::nullopt;
    for (const char lacing : page->segments) {
      if (packet == 1 && !first) first = page->offset;
      if (static_cast<unsigned char>(lacing) < 255 && ++packet == 2) {
        return CommentPages{{*first, page->offset + page->size - *first}, pages + 1};
      }
    }
    if (first) ++pages;
    offset += page->size;
  }
}

// The sequence number and checksum of each page after `offset` up to the end of the stream.
void add_page_numbers(ByteSource& file, std::uint64_t offset, std::vector<ByteRange>& ranges) {
  while (const auto page = ogg_page(file, offset)) {
    ranges.push_back({page->offset + 18, 8});
    if (page->last_of_stream) break;
    offset += page->size;
  }
}

}  // namespace

RewritableRanges ogg_layout(ByteSource& before, ByteSource& after) {
  const auto old_pages = ogg_comment_pages(before);
  const auto new_pages = ogg_comment_pages(after);
  RewritableRanges ranges;
  if (old_pages) ranges.before.push_back(old_pages->range);
  if (new_pages) ranges.after.push_back(new_pages->range);
  if (old_pages && new_pages && old_pages->pages != new_pages->pages) {
    add_page_numbers(before, old_pages->range.end(), ranges.before);
    add_page_numbers(after, new_pages->range.end(), ranges.after);
  }
  return ranges;
}

}  // namespace quillmoor::tags
