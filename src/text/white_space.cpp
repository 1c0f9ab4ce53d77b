#include "text/white_space.h"

#include <optional>

namespace quillmoor {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kWhiteSpace[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the sequence that fills `bytes` exactly; none when it is malformed. Every
// White_Space character fits in three bytes, so longer sequences need no decoding here.
std::optional<char32_t> decode_short(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.empty() ? 0xFF : bytes[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1, value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F;
  } else {
    return std::nullopt;
  }
  if (bytes.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) return std::nullopt;
    value = (value << 6) | (byte & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800};
  if (value < kSmallest[length]) return std::nullopt;  // overlong form
  return value;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool is_white_space_sequence(std::string_view bytes) {
  const std::optional<char32_t> code_point = decode_short(bytes);
  return code_point && is_white_space(*code_point);
}

}  // namespace

bool is_white_space(char32_t code_point) {
  for (const Range& range : kWhiteSpace) {
    if (code_point >= range.first && code_point <= range.last) return true;
  }
  return false;
}

std::string_view trim_white_space(std::string_view utf8) {
  while (!utf8.empty()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(utf8.front()));
    if (length > utf8.size() || !is_white_space_sequence(utf8.substr(0, length))) break;
    utf8.remove_prefix(length);
  }
  while (!utf8.empty()) {
    std::size_t start = utf8.size() - 1;
    while (start > 0 && utf8.size() - start < 4 &&
           is_continuation(static_cast<unsigned char>(utf8[start]))) {
      --start;
    }
    if (!is_white_space_sequence(utf8.substr(start))) break;
    utf8.remove_suffix(utf8.size() - start);
  }
  return utf8;
}

}  // namespace quillmoor
