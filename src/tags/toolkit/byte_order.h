// Unsigned numbers stored in a file's bytes, most or least significant byte first. Internal to
// src/tags.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmoor::tags {

// Of as many bytes as `bytes` holds, up to 8.
inline std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

inline std::uint64_t little_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (auto c = bytes.rbegin(); c != bytes.rend(); ++c)
    value = value << 8 | static_cast<unsigned char>(*c);
  return value;
}

}  // namespace quillmoor::tags
