// The MP4 boxes TagLib descends into when it parses a file, and the children that tell a plain
// "meta" box from a full one (a full one has four bytes of version and flags before its
// children). Shared by the walks that look at a file the way TagLib will.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace quillmoor::tags {

inline constexpr int kMaxMp4Depth = 32;

inline bool is_mp4_container(std::string_view name) {
  constexpr std::array<std::string_view, 11> kContainers = {
      "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};
  return std::find(kContainers.begin(), kContainers.end(), name) != kContainers.end();
}

inline bool is_mp4_meta_child(std::string_view name) {
  constexpr std::array<std::string_view, 5> kMetaChildren = {"hdlr", "ilst", "mhdr", "ctry",
                                                             "lang"};
  return std::find(kMetaChildren.begin(), kMetaChildren.end(), name) != kMetaChildren.end();
}

}  // namespace quillmoor::tags
