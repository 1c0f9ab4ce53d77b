#include "text/white_space.h"

#include <cstddef>

#include "text/code_point_ranges.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

#include "text/white_space_table.inc"

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether the character at `pos` is White_Space, moving `pos` past it.
bool white_space_at(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {  // told without decoding: ASCII's White_Space is tab to carriage return, space
    ++pos;
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
  }
  const auto code_point = next_code_point(text, pos);
  return code_point && is_white_space(*code_point);
}

}  // namespace

bool is_white_space(char32_t code_point) { return in_ranges(kWhiteSpaceRanges, code_point); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!white_space_at(text, next)) break;
    begin = next;
  }
  // From the back: the last byte that is no continuation byte starts a character, since no
  // character before it can take it in; only the ends are walked, however long the text.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation(text[start])) --start;
    std::size_t next = start;
    if (!white_space_at(text, next) || next != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillmoor
