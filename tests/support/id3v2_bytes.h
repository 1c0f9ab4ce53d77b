// ID3v2 tags built by hand, for tests that need a tag no tagger writes or one they lay out
// byte by byte. Header-only, like packed_bytes.h.
#pragma once

#include <cstddef>
#include <string>

#include "packed_bytes.h"

namespace quillmoor::testing {

inline std::string synchsafe(std::size_t n) {
  return {static_cast<char>(n >> 21 & 0x7f), static_cast<char>(n >> 14 & 0x7f),
          static_cast<char>(n >> 7 & 0x7f), static_cast<char>(n & 0x7f)};
}

// One frame of ID3v2.`version` holding `data`; `id` is cut to three letters for ID3v2.2.
inline std::string id3v2_frame(int version, const std::string& id, const std::string& data) {
  const std::size_t n = data.size();
  if (version == 2) return id.substr(0, 3) + be32(n).substr(1) + data;
  return id + (version == 4 ? synchsafe(n) : be32(n)) + std::string(2, '\0') + data;
}

// A tag of ID3v2.`version` holding `frames` (and whatever padding they end with), no flags set.
inline std::string id3v2_tag(int version, const std::string& frames) {
  return "ID3" + std::string{static_cast<char>(version), 0, 0} + synchsafe(frames.size()) + frames;
}

}  // namespace quillmoor::testing
