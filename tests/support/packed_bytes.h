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

inline std::string le32(std::uint64_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

inline std::uint32_t read_be32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

inline std::uint32_t read_le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Where the header of a FLAC file's last metadata block starts, or npos if the blocks run past
// the end of `bytes`.
inline std::size_t last_flac_block(const std::string& bytes) {
  for (std::size_t at = 4; at + 4 <= bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) & 0x80) return at;
    at += 4 + (read_be32(bytes, at) & 0xffffff);
  }
  return std::string::npos;
}

}  // namespace quillmoor::testing
