// Unicode White_Space (a generated table) and trimming by it. Pure; safe from any thread.
#pragma once

#include <string_view>

namespace quillmoor {

bool is_white_space(char32_t code_point);

// `text` (UTF-8) without White_Space characters at either end. An ill-formed byte counts as a
// character that is not white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillmoor
