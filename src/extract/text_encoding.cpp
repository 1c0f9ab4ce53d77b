#include "extract/text_encoding.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "text/charset_evidence.h"
#include "text/gb18030.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace quillmoor {

std::string fix_text_encoding(std::string text) {
  // ASCII is the same in every reading below: nothing to repair.
  if (is_ascii(text)) return text;
  // The Latin-1 reading turned each byte into one character below U+0100; undo it.
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto code_point = next_code_point(text, pos);
    if (!code_point || *code_point >= 0x100) return text;
    bytes.push_back(static_cast<char>(*code_point));
  }

  // Byte-order-mark sniffing comes first, as in the WHATWG decode algorithm. Without a mark the
  // bytes were written in UTF-8, in GBK or in Latin-1 itself, and most accented Latin-1 text is
  // well-formed GBK too: each reading is taken only where the bytes bear it out.
  const std::string_view raw = bytes;
  std::optional<std::string> decoded;
  if (raw.starts_with("\xEF\xBB\xBF")) {
    if (is_valid_utf8(raw.substr(3))) decoded.emplace(raw.substr(3));
  } else if (raw.starts_with("\xFF\xFE")) {
    decoded = decode_utf16(raw.substr(2), ByteOrder::kLittleEndian);
  } else if (raw.starts_with("\xFE\xFF")) {
    decoded = decode_utf16(raw.substr(2), ByteOrder::kBigEndian);
  } else if (is_utf8_in_one_alphabet(raw)) {
    decoded.emplace(raw);
  } else if (DecodedText gbk = decode_gb18030(raw); !gbk.malformed && !holds_latin1_word(raw)) {
    decoded = std::move(gbk.text);
  }
  return decoded ? std::move(*decoded) : std::move(text);
}

}  // namespace quillmoor
