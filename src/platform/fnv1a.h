// The 64-bit FNV-1a hash of some bytes: the checksum of a save's journal, and the short tag that
// tells apart long book names cut to the same length. Stable across runs and builds; pure.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmoor {

inline std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace quillmoor
