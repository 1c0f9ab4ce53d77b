// 32-bit fields of audio files, packed and read by hand where a test builds or damages a file's
// bytes. Header-only: a few lines each, for any test program to include.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmoor::testing {

inline std::string be32(std::uint64_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

}  // namespace quillmoor::testing
