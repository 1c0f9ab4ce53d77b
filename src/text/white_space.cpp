/*
 * Trims in one forward pass, since UTF-8 is decoded from the front, and returns a view into the
 * caller's text.
 */
#include "text/white_space.h"

#include <cstddef>

#include "text/code_point_ranges.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

#include "text/white_space_table.inc"

}  // namespace

bool is_white_space(char32_t code_point) { return in_ranges(kWhiteSpaceRanges, code_point); }

std::string_view trim_white_space(std::string_view text) {
  // begin at the text's size means nothing kept so far. For "  a b " begin becomes 2 and end 5;
  // all-white text leaves end at 0 and gives an empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto code_point = next_code_point(text, pos);
    if (code_point && is_white_space(*code_point)) continue;
    if (begin == text.size()) begin = start;
    end = pos;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace quillmoor
