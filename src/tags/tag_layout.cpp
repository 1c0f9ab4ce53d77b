#include "tags/tag_layout.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "tags/mp4_walk.h"
#include "tags/ogg_pages.h"
#include "tags/riff_chunks.h"

namespace quillmoor::tags {
namespace {

// Sorted, with overlapping and touching ranges joined.
std::vector<ByteRange> normalized(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> joined;
  for (const ByteRange& range : ranges) {
    if (!joined.empty() && range.offset <= joined.back().end()) {
      joined.back().length = std::max(joined.back().end(), range.end()) - joined.back().offset;
    } else if (range.length > 0) {
      joined.push_back(range);
    }
  }
  return joined;
}

// --- ID3v2 at the start, ID3v1 and APE at the end --------------------------------------------

std::optional<ByteRange> id3v2_at_start(ByteSource& file) {
  const std::string header = file.read(0, 10);
  if (header.size() != 10 || header.compare(0, 3, "ID3") != 0) return std::nullopt;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    const auto byte = static_cast<unsigned char>(header[i]);
    if (byte & 0x80) return std::nullopt;  // not a synchsafe size: TagLib sees no tag either
    size = size << 7 | byte;
  }
  const bool has_footer = static_cast<unsigned char>(header[5]) & 0x10;
  const std::uint64_t length = 10 + size + (has_footer ? 10 : 0);
  return ByteRange{0, std::min(length, file.size())};
}

std::optional<std::uint64_t> id3v1_offset(ByteSource& file) {
  if (file.size() < 128 || file.read(file.size() - 128, 3) != "TAG") return std::nullopt;
  return file.size() - 128;
}

// An APE tag whose footer ends where the ID3v1 tag starts, or at the end of the file.
std::optional<ByteRange> ape_tag(ByteSource& file, std::uint64_t end) {
  if (end < 32) return std::nullopt;
  const std::string footer = file.read(end - 32, 32);
  if (footer.size() != 32 || footer.compare(0, 8, "APETAGEX") != 0) return std::nullopt;
  const std::uint64_t size = little_endian(std::string_view(footer).substr(12, 4));
  const bool has_header = little_endian(std::string_view(footer).substr(20, 4)) & 0x80000000u;
  const std::uint64_t length = std::min(end, size + (has_header ? 32 : 0));
  return ByteRange{end - length, length};
}

std::vector<ByteRange> ape_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  const auto id3v1 = id3v1_offset(file);
  const std::uint64_t tags_end = id3v1.value_or(file.size());
  // A new APE tag goes where the ID3v1 tag starts, or at the end.
  ranges.push_back(ape_tag(file, tags_end).value_or(ByteRange{tags_end, 0}));
  if (id3v1) ranges.push_back({*id3v1, 128});
  return ranges;
}

std::vector<ByteRange> mpeg_layout(ByteSource& file) {
  return {id3v2_at_start(file).value_or(ByteRange{0, 0})};
}

// --- FLAC ---------------------------------------------------------------------------------------

// The ID3v2 tag in front, the "fLaC" marker with every metadata block after it, and an ID3v1
// tag at the end: what TagLib's FLAC save writes again.
std::vector<ByteRange> flac_layout(ByteSource& file) {
  std::vector<ByteRange> ranges;
  const auto id3v2 = id3v2_at_start(file);
  if (id3v2) ranges.push_back(*id3v2);
  const auto marker = find(file, "fLaC", id3v2 ? id3v2->end() : 0);
  if (!marker) return ranges;
  std::uint64_t next = *marker + 4;
  for (bool last = false; !last && next < file.size();) {
    const std::string header = file.read(next, 4);
    if (header.size() != 4) break;
    last = static_cast<unsigned char>(header[0]) & 0x80;
    next += 4 + big_endian(std::string_view(header).substr(1, 3));
  }
  ranges.push_back({*marker, std::min(next, file.size()) - *marker});
  if (const auto id3v1 = id3v1_offset(file); id3v1 && *id3v1 >= ranges.back().end()) {
    ranges.push_back({*id3v1, 128});
  }
  return ranges;
}

// --- RIFF (WAV) and AIFF ------------------------------------------------------------------------

// The size in the file header, and each ID3 chunk together with the padding byte before it
// (TagLib drops the chunk and appends a new one, adjusting the padding of the chunk it follows).
// The end of the last chunk counts too, where a new chunk goes.
std::vector<ByteRange> riff_layout(ByteSource& file) {
  const std::string header = file.read(0, 12);
  if (header.size() != 12) return {};
  std::vector<ByteRange> ranges = {{4, 4}};
  std::uint64_t previous_data_end = 12, end = 12;
  for (const RiffChunk& chunk : riff_chunks(file, header.compare(0, 4, "RIFF") != 0)) {
    end = chunk.end();
    if (chunk.name == "ID3 " || chunk.name == "id3 ")
      ranges.push_back({previous_data_end, end - previous_data_end});
    previous_data_end = chunk.data_end();
  }
  ranges.push_back({previous_data_end, end - previous_data_end});
  return ranges;
}

// --- Ogg -----------------------------------------------------------------------------------------

// The pages that hold the comment packet (packet 1), which TagLib paginates anew, and how many
// they are.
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

// The sequence number and checksum of each page after `offset` up to the end of the stream:
// TagLib numbers those pages anew when the comment takes a different number of pages.
void add_page_numbers(ByteSource& file, std::uint64_t offset, std::vector<ByteRange>& ranges) {
  while (const auto page = ogg_page(file, offset)) {
    ranges.push_back({page->offset + 18, 8});
    if (page->last_of_stream) break;
    offset += page->size;
  }
}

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

// --- MP4 -----------------------------------------------------------------------------------------

// What a save of the ilst tag touches, found by walking the boxes the way TagLib parses them.
struct Mp4Layout {
  std::optional<ByteRange> moov_header;  // of the first moov, whose sizes grow with the tag
  std::optional<ByteRange> udta;         // the first udta in it, which holds meta and ilst
  // Free and skip boxes in it: a damaged udta shown to TagLib as one stays behind the new tag.
  std::vector<ByteRange> free_boxes;
  std::vector<ByteRange> offset_tables;     // stco and co64 boxes in it
  std::vector<ByteRange> fragment_headers;  // tfhd boxes in moof boxes, with base offsets
};

Mp4Layout mp4_walk_layout(ByteSource& file) {
  Mp4Layout layout;
  walk_mp4(file, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    const ByteRange range{box.offset, box.length};
    if (path.empty()) {
      if (box.name == "moov" && !layout.moov_header) {
        layout.moov_header = ByteRange{box.offset, box.header_length};
      }
      return;
    }
    // TagLib updates the first moov only.
    if (path.front().name == "moov" && path.front().offset == layout.moov_header->offset) {
      if (path.size() == 1 && box.name == "udta" && !layout.udta) layout.udta = range;
      if (path.size() == 1 && (box.name == "free" || box.name == "skip")) {
        layout.free_boxes.push_back(range);
      }
      if (box.name == "stco" || box.name == "co64") layout.offset_tables.push_back(range);
    }
    if (path.front().name == "moof" && box.name == "tfhd") {
      layout.fragment_headers.push_back(range);
    }
  });
  return layout;
}

std::vector<ByteRange> mp4_layout(ByteSource& file) {
  const Mp4Layout layout = mp4_walk_layout(file);
  std::vector<ByteRange> ranges;
  if (layout.moov_header) ranges.push_back(*layout.moov_header);
  if (layout.udta) ranges.push_back(*layout.udta);
  ranges.insert(ranges.end(), layout.free_boxes.begin(), layout.free_boxes.end());
  // Only the entries change; the box header, version, flags and count stay.
  for (const ByteRange& table : layout.offset_tables) {
    if (table.length > 16) ranges.push_back({table.offset + 16, table.length - 16});
  }
  ranges.insert(ranges.end(), layout.fragment_headers.begin(), layout.fragment_headers.end());
  return ranges;
}

using Layout = std::vector<ByteRange> (*)(ByteSource& file);

// The layout of one version of the file; none for Ogg, where the two versions decide together.
Layout layout_for(Container container) {
  switch (container) {
    case Container::mpeg:
    case Container::aac:
      return mpeg_layout;
    case Container::wav:
    case Container::aiff:
      return riff_layout;
    case Container::mp4:
      return mp4_layout;
    case Container::flac:
      return flac_layout;
    case Container::ape:
    case Container::musepack:
    case Container::wavpack:
      return ape_layout;
    case Container::ogg_vorbis:
    case Container::opus:
    case Container::speex:
      break;
  }
  return nullptr;
}

}  // namespace

RewritableRanges rewritable_ranges(Container container, ByteSource& before, ByteSource& after) {
  const Layout layout = layout_for(container);
  RewritableRanges ranges =
      layout ? RewritableRanges{layout(before), layout(after)} : ogg_layout(before, after);
  return {normalized(std::move(ranges.before)), normalized(std::move(ranges.after))};
}

std::vector<std::vector<std::uint64_t>> mp4_chunk_offsets(ByteSource& file) {
  std::vector<std::vector<std::uint64_t>> tables;
  for (const ByteRange& table : mp4_walk_layout(file).offset_tables) {
    const std::string header = file.read(table.offset, 16);
    std::vector<std::uint64_t> entries;
    if (header.size() == 16 && table.length >= 16) {
      const std::size_t entry_size = header.compare(4, 4, "co64") == 0 ? 8 : 4;
      const std::uint64_t count = std::min(big_endian(std::string_view(header).substr(12, 4)),
                                           (table.length - 16) / entry_size);
      const std::string data =
          file.read(table.offset + 16, static_cast<std::size_t>(count * entry_size));
      for (std::size_t at = 0; at + entry_size <= data.size(); at += entry_size) {
        entries.push_back(big_endian(std::string_view(data).substr(at, entry_size)));
      }
    }
    tables.push_back(std::move(entries));
  }
  return tables;
}

}  // namespace quillmoor::tags
