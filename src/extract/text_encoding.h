// Repair of tag text whose bytes a reader took for Latin-1 when they were GBK or UTF-8. Pure;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// `text` (UTF-8) decoded again when every character is below U+0100: those characters taken as
// bytes, decoded by byte-order-mark sniffing (UTF-8, UTF-16LE, UTF-16BE), or else as UTF-8 when
// they are UTF-8 of one alphabet, or else as GBK when they are well-formed GBK that holds no part
// of a Latin-1 word (text/charset_evidence.h). Otherwise, and for ill-formed UTF-8, `text`
// unchanged (moved out, not copied).
std::string fix_text_encoding(std::string text);

}  // namespace quillmoor
