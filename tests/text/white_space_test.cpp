#include "text/white_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace quillmoor {
namespace {

// The table agrees with the Unicode data of the system, code point for code point.
TEST(WhiteSpace, MatchesTheUnicodeProperty) {
  std::ifstream prop_list(QUILLMOOR_UNICODE_DATA "/PropList.txt");
  if (!prop_list) GTEST_SKIP() << "no Unicode data here";
  const std::regex line(R"(^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*; White_Space\b.*)");
  std::set<char32_t> expected;
  for (std::string text; std::getline(prop_list, text);) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) continue;
    const auto first = static_cast<char32_t>(std::stoul(match[1], nullptr, 16));
    const auto last =
        match[2].matched ? static_cast<char32_t>(std::stoul(match[2], nullptr, 16)) : first;
    for (char32_t c = first; c <= last; ++c) expected.insert(c);
  }
  ASSERT_EQ(expected.size(), 25u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    ASSERT_EQ(is_white_space(c), expected.count(c) == 1)
        << std::hex << static_cast<std::uint32_t>(c);
}

TEST(WhiteSpace, Trims) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\u3000\u0085\u00a0\u2028\u2029\u202f\u205f\u1680\u2000\u200a", ""},
      {" 12.5 ", "12.5"},
      {"\u3000时间\u3000", "时间"},
      {"a b", "a b"},
      {"\u200b", "\u200b"},        // zero width space is not White_Space
      {"\xC0\xA0x", "\xC0\xA0x"},  // an overlong space is no space
      {" \xE3\x80", "\xE3\x80"},   // a cut-off sequence ends the trimming
      {"x\xF0\x9F\x98\x80 ", "x\xF0\x9F\x98\x80"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

}  // namespace
}  // namespace quillmoor
