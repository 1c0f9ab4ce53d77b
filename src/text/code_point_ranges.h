// Sorted, disjoint ranges of code points: the form of the generated property tables.
// Constant data; safe from any thread.
#pragma once

#include <algorithm>
#include <iterator>
#include <span>

namespace quillmoor {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Whether `code_point` lies in one of `ranges`, which are sorted and disjoint.
inline bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
  const auto next =
      std::upper_bound(ranges.begin(), ranges.end(), code_point,
                       [](char32_t c, const CodePointRange& range) { return c < range.first; });
  return next != ranges.begin() && code_point <= std::prev(next)->last;
}

}  // namespace quillmoor
