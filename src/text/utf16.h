// Strict UTF-16 decoding to UTF-8. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

enum class ByteOrder { kLittleEndian, kBigEndian };

// The UTF-8 form of the UTF-16 code units in `bytes`; nullopt when they are malformed: an odd
// number of bytes or a surrogate without its partner.
std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order);

}  // namespace quillmoor
