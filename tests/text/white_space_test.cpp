/*
 * Checks the white space table and the regex class against each other and against the Unicode
 * data, then checks the trimming built on the same notion of white space. Two helpers each build a
 * set of code points, one parsed from PropList.txt and one gathered by searching a text of all
 * scalar values, so the tests can compare whole sets. Trimming is checked on fixed cases, then on
 * random strings against a simple forward walk.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "text/regex.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// The White_Space code points as PropList.txt of the Unicode Character Database lists them.
std::set<char32_t> prop_list_white_space() {
  std::ifstream file(QUILLMOOR_UNICODE_DATA_DIR "/PropList.txt");
  std::set<char32_t> members;
  std::string line;
  while (std::getline(file, line)) {
    // With no '#', find() gives npos and substr() keeps the whole line. Blank and comment-only
    // lines are left without a semicolon and are skipped below.
    const auto fields = line.substr(0, line.find('#'));
    const auto semicolon = fields.find(';');
    if (semicolon == std::string::npos) continue;
    std::istringstream property(fields.substr(semicolon + 1));
    std::string name;
    property >> name;
    if (name != "White_Space") continue;
    const std::string range = fields.substr(0, semicolon);
    const auto dots = range.find("..");
    // A line for 0009..000D gives 0x09 and 0x0D, both inclusive; a line with a single code point
    // has no dots, so first and last are equal. stoul stops at the blanks that pad the field.
    const auto first = std::stoul(range.substr(0, dots), nullptr, 16);
    const auto last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (auto c = first; c <= last; ++c) members.insert(static_cast<char32_t>(c));
  }
  return members;
}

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
  // Each search resumes at the end of the last match, so the loop relies on every match taking at
  // least one character; an empty match would repeat forever.
  while (const auto match = white_space.find(all, start)) {
    std::size_t pos = match->groups[0]->begin;
    members.insert(*next_code_point(all, pos));
    start = match->groups[0]->end;
  }
  return members;
}

TEST(WhiteSpace, ClassAndTableAreExactlyPropListWhiteSpace) {
  const std::set<char32_t> expected = prop_list_white_space();
  // A file that cannot be opened yields no lines and so an empty set, which skips the test instead
  // of failing it.
  if (expected.empty()) GTEST_SKIP() << "PropList.txt not readable here";
  EXPECT_EQ(expected.size(), 25u);
  EXPECT_EQ(class_members(), expected);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_scalar_value(c)) continue;
    EXPECT_EQ(is_white_space(c), expected.count(c) == 1) << std::hex << std::uint32_t{c};
  }
}

// Needs no data file, so it still compares class and table where the test above is skipped.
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

// A cut-off U+3000 (E3 80) stays, while a whole one goes: in x E3 E3 80 80 the last three bytes
// are removed and the stray E3 remains.
TEST(WhiteSpace, TrimRemovesWhiteSpaceAtBothEnds) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\x0B\x0Cy\x1C\x08", "y\x1C\x08"},
      {"\u3000\u00A0x\u0085\u2029", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},
      {" \xFF ", "\xFF"},
      {"x\x80\x80", "x\x80\x80"},
      {"x\xE3\x80", "x\xE3\x80"},
      {"x\xE3\x80\x80 ", "x"},
      {"x\xE3\xE3\x80\x80", "x\xE3"},
      {"\xF0\x80\x80\x80\x80", "\xF0\x80\x80\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

// The ends are walked from both sides; the characters are those of a walk from the front, which
// takes an ill-formed byte for one character, whatever the bytes around it.
TEST(WhiteSpace, TrimCutsWhereAWalkFromTheFrontWould) {
  const auto from_the_front = [](std::string_view text) {
    // These start values mean that nothing to keep was found yet; if that holds to the end, begin
    // < end fails and the result is empty. For " a " they become 1 and 2.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      const auto code_point = next_code_point(text, pos);
      if (code_point && is_white_space(*code_point)) continue;
      if (begin == text.size()) begin = start;
      end = pos;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
  };
  // Fragments can join into white space: "\xE3", "\x80", "\x80" in a row spell U+3000.
  const char* const pieces[] = {" ",    "\t",           "\u3000", "\u00A0",     "\u0085",
                                "a",    "\xE3",         "\x80",   "\xE3\x80",   "\xC2",
                                "\xF4", "\xED\xA0\x80", "\u4E2D", "\U0001F600", "\xF0\x90\x80\x80"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 7); n > 0; --n)
      text += pieces[random() % std::size(pieces)];
    EXPECT_EQ(trim_white_space(text), from_the_front(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace quillmoor
