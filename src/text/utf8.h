// UTF-8 validity, decoding and encoding. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// True when every byte is below 0x80 (so also for empty text).
bool is_ascii(std::string_view text);

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Decodes the sequence that starts at `pos` (< text.size()) and moves `pos` past it. An
// ill-formed sequence gives nullopt and moves `pos` past its first byte only, so a caller can
// pass that byte on unchanged and go on.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `code_point`, a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quillmoor
