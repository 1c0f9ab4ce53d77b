#include "text/unicode_case.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "text/code_point_ranges.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// Every stride-th code point from first to last lower-cases to itself plus delta.
struct LowerRun {
  char32_t first;
  char32_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

struct MultiLower {
  char32_t from;
  char32_t to[3];  // unused places are 0
};

#include "text/unicode_case_table.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;
// An ill-formed byte b is held as kRawByte + b, above every code point.
constexpr char32_t kRawByte = 0x110000;

std::vector<char32_t> decode(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const auto code_point = next_code_point(utf8, pos);
    out.push_back(code_point ? *code_point : kRawByte + static_cast<unsigned char>(utf8[start]));
  }
  return out;
}

bool is_cased(char32_t c) { return c < kRawByte && in_ranges(kCasedRanges, c); }
bool is_case_ignorable(char32_t c) { return c < kRawByte && in_ranges(kCaseIgnorableRanges, c); }

// Final_Sigma: a cased letter and then only case-ignorable characters come before position i,
// and no run of case-ignorable characters followed by a cased letter comes after it.
bool is_final_sigma(const std::vector<char32_t>& text, std::size_t i) {
  bool cased_before = false;
  for (std::size_t j = i; j-- > 0;) {
    if (is_cased(text[j])) {
      cased_before = true;
      break;
    }
    if (!is_case_ignorable(text[j])) break;
  }
  if (!cased_before) return false;
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (is_cased(text[j])) return false;
    if (!is_case_ignorable(text[j])) break;
  }
  return true;
}

void append_lower(std::string& out, char32_t c) {
  const auto multi = std::lower_bound(std::begin(kMultiLower), std::end(kMultiLower), c,
                                      [](const MultiLower& m, char32_t v) { return m.from < v; });
  if (multi != std::end(kMultiLower) && multi->from == c) {
    for (const char32_t to : multi->to) {
      if (to != 0) append_utf8(out, to);
    }
    return;
  }
  const auto next = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                                     [](char32_t v, const LowerRun& run) { return v < run.first; });
  if (next != std::begin(kLowerRuns)) {
    const LowerRun& run = *std::prev(next);
    if (c <= run.last && (c - run.first) % run.stride == 0) {
      append_utf8(out, static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta));
      return;
    }
  }
  append_utf8(out, c);
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
  // ASCII, nearly every file extension, lower-cases letter by letter.
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  const std::vector<char32_t> text = decode(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= kRawByte) {
      out.push_back(static_cast<char>(c - kRawByte));
    } else if (c == kCapitalSigma && is_final_sigma(text, i)) {
      append_utf8(out, kFinalSigma);
    } else {
      append_lower(out, c);
    }
  }
  return out;
}

}  // namespace quillmoor
