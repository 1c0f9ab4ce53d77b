/*
 * Reads two bytes at a time as code units, joins surrogate pairs and appends UTF-8, giving up at
 * the first malformed unit so that no partial text is returned.
 */
#include "text/utf16.h"

#include <cstddef>

#include "text/utf8.h"

namespace quillmoor {

std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::kLittleEndian ? (second << 8) | first : (first << 8) | second;
  };
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t code_unit = unit(i);
    if (code_unit >= 0xDC00 && code_unit <= 0xDFFF) return std::nullopt;
    if (code_unit < 0xD800 || code_unit > 0xDBFF) {
      append_utf8(out, code_unit);
      continue;
    }
    if (i + 2 >= bytes.size()) return std::nullopt;
    const char32_t low = unit(i + 2);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    append_utf8(out, 0x10000 + ((code_unit - 0xD800) << 10) + (low - 0xDC00));
    // Skips the low half; the loop's own step skips the high one.
    i += 2;
  }
  return out;
}

}  // namespace quillmoor
