#include "tags/mp4/mp4_layout.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/mp4/mp4_walk.h"

namespace quillmoor::tags {
namespace {

bool is_free_box(const Mp4Box& box) { return box.name == "free" || box.name == "skip"; }

// What a save of the ilst tag touches, found by walking the boxes the way TagLib parses them.
struct Mp4Boxes {
  std::optional<ByteRange> moov_header;  // of the first moov, whose sizes grow with the tag
  std::optional<ByteRange> udta;         // the first udta in it, which holds meta and ilst
  // Free and skip boxes in it: a damaged udta shown to TagLib as one stays behind the new tag.
  std::vector<ByteRange> free_boxes;
  std::vector<ByteRange> offset_tables;     // stco and co64 boxes in it
  std::vector<ByteRange> fragment_headers;  // tfhd boxes in moof boxes, with base offsets
};

Mp4Boxes mp4_boxes(ByteSource& file) {
  Mp4Boxes boxes;
  walk_mp4(file, Mp4WalkEnd::past_damage, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    const ByteRange range{box.offset, box.length};
    if (path.empty()) {
      if (box.name == "moov" && !boxes.moov_header) {
        boxes.moov_header = ByteRange{box.offset, box.header_length};
      }
      return;
    }
    // TagLib updates the first moov only.
    if (path.front().name == "moov" && path.front().offset == boxes.moov_header->offset) {
      if (path.size() == 1 && box.name == "udta" && !boxes.udta) {
        // As far as its moov holds it: the edit cuts a udta that claims more (mp4_metadata_mask.h).
        const Mp4Box& moov = path.front();
        boxes.udta =
            ByteRange{box.offset, std::min(box.length, moov.offset + moov.length - box.offset)};
      }
      if (path.size() == 1 && is_free_box(box)) {
        boxes.free_boxes.push_back(range);
      }
      if (box.name == "stco" || box.name == "co64") boxes.offset_tables.push_back(range);
    }
    if (path.front().name == "moof" && box.name == "tfhd") {
      boxes.fragment_headers.push_back(range);
    }
  });
  return boxes;
}

// The entries of one stco or co64 box, no more than it holds.
std::vector<std::uint64_t> chunk_offsets(ByteSource& file, const ByteRange& table) {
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
  return entries;
}

}  // namespace

Mp4Layout mp4_layout(ByteSource& file) {
  const Mp4Boxes boxes = mp4_boxes(file);
  Mp4Layout layout;
  std::vector<ByteRange>& ranges = layout.ranges;
  if (boxes.moov_header) ranges.push_back(*boxes.moov_header);
  if (boxes.udta) ranges.push_back(*boxes.udta);
  ranges.insert(ranges.end(), boxes.free_boxes.begin(), boxes.free_boxes.end());
  // Only the entries change; the box header, version, flags and count stay.
  for (const ByteRange& table : boxes.offset_tables) {
    if (table.length > 16) ranges.push_back({table.offset + 16, table.length - 16});
    layout.chunk_offsets.push_back(chunk_offsets(file, table));
  }
  ranges.insert(ranges.end(), boxes.fragment_headers.begin(), boxes.fragment_headers.end());
  return layout;
}

TagPadding mp4_padding(ByteSource& file) {
  TagPadding padding;
  std::optional<std::uint64_t> moov;
  walk_mp4(file, Mp4WalkEnd::past_damage, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    if (path.empty()) {
      if (box.name == "moov" && !moov) moov = box.offset;
    } else if (path.front().offset == moov && is_free_box(box)) {
      padding += {box.length - box.header_length, 1};
    }
  });
  return padding;
}

}  // namespace quillmoor::tags
