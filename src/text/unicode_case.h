// Lower-casing by the full Unicode rules: UnicodeData's mappings, SpecialCasing's unconditional
// ones (U+0130 becomes "i" and U+0307) and the Final_Sigma context, without any language's
// rules (generated tables). Ill-formed UTF-8 bytes are passed on unchanged and count as
// neither cased nor case-ignorable. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

std::string unicode_lower(std::string_view utf8);

}  // namespace quillmoor
