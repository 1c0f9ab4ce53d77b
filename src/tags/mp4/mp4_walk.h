// MP4 boxes walked the way TagLib 2.0.2 parses them: top-level boxes one after another, the
// children of the boxes TagLib descends into (tags/mp4/mp4_boxes.h), up to a box that is shorter
// than its header or runs past the end of the file. TagLib's whole parse ends at such a box; the
// walk goes on with the boxes after its parent, so that the checks built on it also see the tables
// and tags behind it. Internal to src/tags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

struct Mp4Box {
  std::uint64_t offset = 0;
  std::uint64_t header_length = 0;  // 8, or 16 with a 64-bit size
  std::uint64_t length = 0;
  std::string name;
};

// The box whose header is at `offset`; none where TagLib stops parsing (a box shorter than its
// header or running past the end of the file).
std::optional<Mp4Box> mp4_box_at(ByteSource& file, std::uint64_t offset);

// Calls `visit` for each box, a parent before its children, with the boxes around it (outermost
// first; empty at the top level).
void walk_mp4(ByteSource& file,
              const std::function<void(const Mp4Box& box, const std::vector<Mp4Box>& path)>& visit);

}  // namespace quillmoor::tags
