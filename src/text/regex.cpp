#include "text/regex.h"

#include <pcre2.h>

#include <cstdint>

namespace quillmoor {

struct Regex::Compiled {
  pcre2_code* code;
  std::uint32_t capture_count;
  bool jit;  // compiled to machine code

  ~Compiled() { pcre2_code_free(code); }
};

namespace {

// PCRE2 10.42 refuses a null pointer even for an empty text.
PCRE2_SPTR text_pointer(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

std::uint32_t check_option(Utf8Check check) {
  return check == Utf8Check::known_valid ? PCRE2_NO_UTF_CHECK : 0;
}

// pcre2_match, by the JIT's own entry where the subject needs no check: the same matching without
// the checks of the options and the subject that pcre2_match makes on every call.
int run_match(const pcre2_code* code, bool jit, std::string_view subject, std::size_t start,
              std::uint32_t options, pcre2_match_data* data) {
  if (jit && options == PCRE2_NO_UTF_CHECK)
    return pcre2_jit_match(code, text_pointer(subject), subject.size(), start, 0, data, nullptr);
  return pcre2_match(code, text_pointer(subject), subject.size(), start, options, data, nullptr);
}

// Every match of `code` in `subject` replaced by pcre2_substitute, whose rule for where the next
// match may start after an empty one this keeps.
std::string substitute_all(const pcre2_code* code, std::string_view subject,
                           std::string_view replacement, Utf8Check check, pcre2_match_data* data) {
  const std::uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL |
                                PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | check_option(check);
  // A first guess; when it is too small PCRE2 reports the size needed and the second try fits.
  std::string out(subject.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = out.size();
    const int rc = pcre2_substitute(code, text_pointer(subject), subject.size(), 0, options, data,
                                    nullptr, text_pointer(replacement), replacement.size(),
                                    reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    if (rc >= 0) {
      out.resize(length);
      return out;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) break;
    out.resize(length);  // includes room for the terminating zero
  }
  return std::string(subject);
}

}  // namespace

Regex::Regex(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(text_pointer(pattern), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                   &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    error_ = reinterpret_cast<const char*>(message);
    error_ += " at offset " + std::to_string(error_offset);
    return;
  }
  // JIT only makes matching faster: when it fails, pcre2_match interprets the pattern.
  const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  std::uint32_t capture_count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  compiled_.reset(new Compiled{code, capture_count, jit});
}

// Defaulted here and not in the header because unique_ptr can delete Compiled only where that type
// is complete.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Match> Regex::find(std::string_view subject, std::size_t start,
                                 Utf8Check check) const {
  if (!compiled_ || start > subject.size()) return std::nullopt;
  const MatchData data(pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
  if (!data) return std::nullopt;
  const int rc =
      run_match(compiled_->code, compiled_->jit, subject, start, check_option(check), data.get());
  if (rc <= 0) return std::nullopt;  // no match, or an error
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  Match match;
  match.groups.resize(compiled_->capture_count + 1);
  for (int i = 0; i < rc; ++i) {
    if (ovector[2 * i] != PCRE2_UNSET) match.groups[i] = Span{ovector[2 * i], ovector[2 * i + 1]};
  }
  return match;
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement,
                               Utf8Check check) const {
  if (!compiled_) return std::string(subject);
  const MatchData data(pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
  if (!data) return std::string(subject);
  // Match after match, each replaced as it is found; pcre2_substitute takes over where a match is
  // empty.
  std::string out;
  std::size_t done = 0;
  for (std::uint32_t options = check_option(check);; options = PCRE2_NO_UTF_CHECK) {
    const int rc = run_match(compiled_->code, compiled_->jit, subject, done, options, data.get());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    if (rc < 0) return std::string(subject);
    if (ovector[0] == ovector[1])
      return substitute_all(compiled_->code, subject, replacement, check, data.get());
    if (done == 0) out.reserve(subject.size() + replacement.size());
    out.append(subject, done, ovector[0] - done).append(replacement);
    done = ovector[1];
  }
  if (done == 0) return std::string(subject);
  out.append(subject, done);
  return out;
}

}  // namespace quillmoor
