// Repair of tag text that was GBK read as Latin-1. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// `text` (UTF-8) decoded again when every character is below U+0100: those characters taken as
// bytes, decoded by byte-order-mark sniffing (UTF-8, UTF-16LE, UTF-16BE) or else as GBK, if
// that decoding meets no malformed sequence. Otherwise, and for ill-formed UTF-8, `text`
// unchanged.
std::string fix_text_encoding(std::string_view text);

}  // namespace quillmoor
