#include "json/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace quillmoor {
namespace {

constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range id for a non-finite number
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The infinities that stand in for numbers too large for a double, by the ordinal of the number
// among all numbers of the text.
using Infinities = std::map<std::size_t, double>;

// nlohmann's DOM builder with a nesting limit (returning false from a start event ends the parse,
// so a hostile text never builds a deep tree) that puts the given infinities in place of the
// numbers at their ordinals.
class Builder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  Builder(Json& root, const Infinities& infinities)
      : nlohmann::detail::json_sax_dom_parser<Json>(root, /*allow_exceptions=*/false),
        infinities_(infinities) {}

  bool start_object(std::size_t elements) {
    return enter() && json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    return enter() && json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool number_integer(Json::number_integer_t value) {
    return infinity() || json_sax_dom_parser::number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return infinity() || json_sax_dom_parser::number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const std::string& text) {
    return infinity() || json_sax_dom_parser::number_float(value, text);
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    overflowed_ = error.id == kNumberOverflow;
    return json_sax_dom_parser::parse_error(position, token, error);
  }

  bool overflowed() const { return overflowed_; }

 private:
  bool enter() { return ++depth_ <= kMaxJsonDepth; }
  // Stores the stand-in infinity when the number at this ordinal has one.
  bool infinity() {
    const auto found = infinities_.find(numbers_++);
    return found != infinities_.end() && json_sax_dom_parser::number_float(found->second, {});
  }

  const Infinities& infinities_;
  std::size_t numbers_ = 0;
  int depth_ = 0;
  bool overflowed_ = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is one JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.' && (++at, !digits())) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// Whether a JSON number is too large for a double: the double parse is out of range (as it is
// for an underflow too) and the decimal exponent of its first significant digit is positive.
bool overflows(std::string_view number) {
  double ignored = 0;
  const char* end = number.data() + number.size();
  if (std::from_chars(number.data(), end, ignored).ec != std::errc::result_out_of_range)
    return false;
  std::size_t at = number.front() == '-' ? 1 : 0;
  long long order = -1;
  for (; at < number.size() && is_digit(number[at]); ++at) {
    if (number[at] != '0' || order >= 0) ++order;
  }
  if (order < 0 && at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && number[at] == '0'; ++at) --order;
  }
  const std::size_t exponent_at = number.find_first_of("eE");
  if (exponent_at == std::string_view::npos) return order > 0;
  const char* first = number.data() + exponent_at + 1;
  if (*first == '+') ++first;
  long long exponent = 0;
  if (std::from_chars(first, end, exponent).ec == std::errc::result_out_of_range)
    return *first != '-';
  return order + exponent > 0;
}

// A copy of `text` in which every number too large for a double reads "0.0", and the
// infinities that stand in for them. Strings are passed over whole, escapes included.
std::string stand_in_for_overflows(std::string_view text, Infinities& infinities) {
  std::string out;
  out.reserve(text.size());
  std::size_t ordinal = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = text.find_first_not_of("+-0123456789.eE", i);
      const std::string_view number = text.substr(i, end - i);
      if (is_json_number(number) && overflows(number)) {
        infinities[ordinal] = (c == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
        out.append("0.0");
      } else {
        out.append(number);
      }
      ++ordinal;
      i += number.size();
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

struct Parse {
  std::optional<Json> value;
  bool overflowed = false;
};

Parse parse(std::string_view text, const Infinities& infinities) {
  Json root;
  Builder builder(root, infinities);
  const bool ok = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || builder.is_errored()) return Parse{std::nullopt, builder.overflowed()};
  return Parse{std::move(root), false};
}

}  // namespace

std::optional<Json> read_json(std::string_view text) {
  // nlohmann skips a byte-order mark, but only white space may surround the value.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) return std::nullopt;
  Parse first = parse(text, {});
  if (!first.overflowed) return std::move(first.value);
  // nlohmann refuses a number too large for a double; the rule is that it becomes an infinity.
  Infinities infinities;
  const std::string substituted = stand_in_for_overflows(text, infinities);
  return parse(substituted, infinities).value;
}

}  // namespace quillmoor
