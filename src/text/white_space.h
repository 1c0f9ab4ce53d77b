// Unicode White_Space (Unicode 15 PropList: 25 code points, U+0085 and U+3000 among them).
// Pure; safe from any thread.
#pragma once

#include <string_view>

namespace quillmoor {

bool is_white_space(char32_t code_point);

// `utf8` without the White_Space characters at either end. Trimming stops at a malformed
// sequence, which is never white space.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace quillmoor
