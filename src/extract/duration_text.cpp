/*
 * Turns the text of a playing time into a double in two passes. The words for infinity and NaN are
 * answered first. Other text goes through scan_decimal, which checks the grammar to the last
 * character and works out the order of magnitude, and then through std::from_chars, which computes
 * the value. The magnitude is needed only when from_chars reports a result out of range, because
 * that one error stands for both overflow and underflow.
 */
#include "extract/duration_text.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace quillmoor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded, so `upper` must already be in upper case or nothing matches.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

// Where a decimal number of the grammar ends in `text`, and the power of ten of its leading
// significant digit (0 for 1 to 9.99..., negative below, capped far beyond any double's range).
struct Scan {
  bool whole = false;
  long magnitude = 0;
};

Scan scan_decimal(std::string_view text) {
  constexpr long kCap = 100000;
  Scan scan;
  const std::size_t integer_end = skip_digits(text, 0);
  std::size_t at = integer_end;
  std::size_t fraction_begin = at;
  if (at < text.size() && text[at] == '.') fraction_begin = ++at;
  at = skip_digits(text, at);
  const std::size_t fraction_end = at;
  // No digit on either side of the point, as in "." or an empty text: `whole` is still false, so
  // the caller rejects it.
  if (integer_end == 0 && fraction_end == fraction_begin) return scan;

  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits_begin = at;
    for (; at < text.size() && is_digit(text[at]); ++at) {
      // Past the cap the digits are still consumed, so the grammar check reaches the end, but the
      // exponent stays below 1,000,000 and cannot overflow a long.
      if (exponent < kCap) exponent = exponent * 10 + (text[at] - '0');
    }
    if (at == digits_begin) return scan;
    if (negative) exponent = -exponent;
  }
  scan.whole = at == text.size();

  std::size_t first = 0;
  while (first < integer_end && text[first] == '0') ++first;
  // "250" has three significant integer digits and gives 2; "0.05" has one zero after the point
  // and gives -2.
  long leading;
  if (first < integer_end) {
    leading = static_cast<long>(integer_end - first) - 1;
  } else {
    std::size_t zeros = fraction_begin;
    while (zeros < fraction_end && text[zeros] == '0') ++zeros;
    leading = -static_cast<long>(zeros - fraction_begin) - 1;
  }
  scan.magnitude = leading + exponent;
  return scan;
}

}  // namespace

std::optional<double> parse_duration_text(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view unsigned_text = text;
  // from_chars takes no "+", so the sign comes off here and is multiplied back in at the end. A
  // second sign, as in "+-5", then fails the scan.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) unsigned_text.remove_prefix(1);
  const double sign = negative ? -1.0 : 1.0;

  if (equals_ignoring_ascii_case(unsigned_text, "INF") ||
      equals_ignoring_ascii_case(unsigned_text, "INFINITY")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_ascii_case(unsigned_text, "NAN")) {
    return std::numeric_limits<double>::quiet_NaN();
  }

  const Scan scan = scan_decimal(unsigned_text);
  if (!scan.whole) return std::nullopt;
  double value = 0.0;
  const char* end = unsigned_text.data() + unsigned_text.size();
  const auto [stop, error] = std::from_chars(unsigned_text.data(), end, value);
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves `value` untouched on this error. "1e400" has magnitude 400 and becomes
    // infinity, "1e-400" has -400 and becomes zero.
    value = scan.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return sign * value;
}

}  // namespace quillmoor
