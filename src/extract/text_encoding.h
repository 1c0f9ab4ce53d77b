// Repair of tag text that was GBK read as Latin-1. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// `text` (UTF-8) decoded again as GBK when every character is below U+0100 and that decoding
// succeeds; otherwise `text` unchanged.
std::string fix_text_encoding(std::string_view text);

}  // namespace quillmoor
