/*
 * Copies TagLib text as UTF-8 and raw bytes by their explicit length, so embedded zeros survive.
 */
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {

std::string utf8_text(const TagLib::String& text) { return text.to8Bit(true); }

std::string byte_text(const TagLib::ByteVector& bytes) {
  return bytes.isEmpty() ? std::string() : std::string(bytes.data(), bytes.size());
}

}  // namespace quillmoor
