// UTF-8 validity. Pure; safe from any thread.
#pragma once

#include <string_view>

namespace quillmoor {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace quillmoor
