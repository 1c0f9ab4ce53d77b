#include <cstddef>
#include <cstdint>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {

std::string utf8_text(const TagLib::String& text) {
  // TagLib's own conversion zeroes four bytes a unit and copies them out again. Text without
  // surrogates (nearly all) is written here in one go; the rest is left to it, whose handling of
  // surrogates (an unpaired one empties the text) stays the rule.
  std::string out(text.size() * 3, '\0');
  char* at = out.data();
  for (const wchar_t unit : text) {
    const auto c = static_cast<std::uint32_t>(unit);
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | c >> 6);
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF)) {
      *at++ = static_cast<char>(0xE0 | c >> 12);
      *at++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return text.to8Bit(true);
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

std::string byte_text(const TagLib::ByteVector& bytes) {
  return bytes.isEmpty() ? std::string() : std::string(bytes.data(), bytes.size());
}

}  // namespace quillmoor
