/*
 * Holds the regex class, the is_white_space table and the Unicode data file against one another
 * over every scalar value, then checks trimming. Each source is turned into a set of code points,
 * so a difference in either direction shows up.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "text/regex.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// The White_Space code points as PropList.txt of the Unicode Character Database lists them.
std::set<char32_t> prop_list_white_space() {
  // If the file cannot be opened, the loop never runs and the empty set tells the test to skip.
  std::ifstream file(QUILLMOOR_UNICODE_DATA_DIR "/PropList.txt");
  std::set<char32_t> members;
  std::string line;
  while (std::getline(file, line)) {
    const auto fields = line.substr(0, line.find('#'));
    const auto semicolon = fields.find(';');
    // Blank lines and lines holding only a comment have no semicolon left once the text from # on
    // is cut.
    if (semicolon == std::string::npos) continue;
    std::istringstream property(fields.substr(semicolon + 1));
    std::string name;
    property >> name;
    if (name != "White_Space") continue;
    const std::string range = fields.substr(0, semicolon);
    const auto dots = range.find("..");
    // stoul stops at the padding after the digits. "0009..000D" gives 9 to 13, five code points;
    // without dots, first and last are the same.
    const auto first = std::stoul(range.substr(0, dots), nullptr, 16);
    const auto last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (auto c = first; c <= last; ++c) members.insert(static_cast<char32_t>(c));
  }
  return members;
}

// Leaves out the surrogates D800 to DFFF, which have no valid UTF-8 form and would make the
// searched text ill-formed.
bool is_scalar_value(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// The code points that kWhiteSpaceClass matches, searched in one text that holds every scalar
// value once.
std::set<char32_t> class_members() {
  std::string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_scalar_value(c)) append_utf8(all, c);
  }
  const Regex white_space{kWhiteSpaceClass};
  EXPECT_EQ(white_space.error(), "");
  std::set<char32_t> members;
  std::size_t start = 0;
  while (const auto match = white_space.find(all, start)) {
    std::size_t pos = match->groups[0]->begin;
    members.insert(*next_code_point(all, pos));
    // Continuing from the match's end moves the search forward, so the loop ends when no white
    // space remains.
    start = match->groups[0]->end;
  }
  return members;
}

TEST(WhiteSpace, ClassAndTableAreExactlyPropListWhiteSpace) {
  const std::set<char32_t> expected = prop_list_white_space();
  if (expected.empty()) GTEST_SKIP() << "PropList.txt not readable here";
  EXPECT_EQ(expected.size(), 25u);
  EXPECT_EQ(class_members(), expected);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_scalar_value(c)) continue;
    // The cast makes the code point print as a number; C++20 deletes streaming a char32_t to a
    // narrow stream.
    EXPECT_EQ(is_white_space(c), expected.count(c) == 1) << std::hex << std::uint32_t{c};
  }
}

// Needs no data file, so the class and the table are still compared when the test above skips.
TEST(WhiteSpace, ClassMatchesTheTableEverywhere) {
  std::set<char32_t> table;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_scalar_value(c) && is_white_space(c)) table.insert(c);
  }
  EXPECT_EQ(class_members(), table);
  for (const std::uint32_t member :
       {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x200A, 0x2028, 0x3000}) {
    EXPECT_TRUE(table.count(member)) << std::hex << member;
  }
  // Look-alikes that are not White_Space.
  for (const std::uint32_t other : {0x00, 0x1C, 0x1F, 0x180E, 0x200B, 0x2060, 0xFEFF, 0x61}) {
    EXPECT_FALSE(table.count(other)) << std::hex << other;
  }
}

// An ill-formed byte counts as content: " \xFF " loses its blanks but keeps the byte.
TEST(WhiteSpace, TrimRemovesWhiteSpaceAtBothEnds) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\u3000\u00A0x\u0085\u2029", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},
      {" \xFF ", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quillmoor
