// A thin wrapper over PCRE2 (8-bit code units, UTF and UCP, JIT where it compiles). A Regex is
// immutable once built, so one instance may be used from many threads at once; every call
// allocates its own match data. Patterns and subjects are UTF-8; offsets count bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// Matches exactly one character with the Unicode White_Space property. PCRE2's \s in UCP mode
// is no substitute: its horizontal-space list still holds U+180E, which left White_Space in
// Unicode 6.3.
inline constexpr std::string_view kWhiteSpaceClass =
    "[\\t-\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}]";

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Whether a call checks that its subject is UTF-8 (and a start offset at a character's first
// byte). `known_valid` skips the check, for a subject the caller has checked already: on any
// other subject the engine's behaviour is undefined.
enum class Utf8Check { check, known_valid };

struct Match {
  std::vector<std::optional<Span>> groups;  // [0] is the whole match; nullopt: the group is unset
};

class Regex {
 public:
  // Compiles `pattern` with no options beyond UTF and UCP: flags are written in the pattern.
  // When it does not compile, error() says why and the Regex never matches.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // Empty when the pattern compiled.
  const std::string& error() const { return error_; }

  // The leftmost match that starts at or after byte `start`. nullopt when there is none, and
  // also when `subject` is not valid UTF-8, `start` is not at a character's first byte, or the
  // engine gives up (its match limit).
  std::optional<Match> find(std::string_view subject, std::size_t start = 0,
                            Utf8Check check = Utf8Check::check) const;

  // `subject` with every non-overlapping match, from left to right, replaced by `replacement`
  // taken literally. On the failures that make find() give nullopt, `subject` unchanged.
  std::string replace_all(std::string_view subject, std::string_view replacement,
                          Utf8Check check = Utf8Check::check) const;

 private:
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
  std::string error_;
};

}  // namespace quillmoor
