#include <cstdint>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {

std::string utf8_text(const TagLib::String& text) {
  // TagLib's own conversion zeroes four bytes a unit and copies them out again. Text without
  // surrogates (nearly all) is written here in one go; the rest is left to it, whose handling of
  // surrogates (an unpaired one empties the text) stays the rule.
  std::string out;
  out.reserve(text.size());
  for (const wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF)) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return text.to8Bit(true);
    }
  }
  return out;
}

std::string byte_text(const TagLib::ByteVector& bytes) {
  return bytes.isEmpty() ? std::string() : std::string(bytes.data(), bytes.size());
}

}  // namespace quillmoor
