// Lower-casing by the full Unicode rules (SpecialCasing included, final sigma in context).
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

std::string unicode_lower(std::string_view utf8);

}  // namespace quillmoor
