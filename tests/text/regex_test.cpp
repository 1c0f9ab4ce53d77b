#include "text/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmoor {
namespace {

TEST(Regex, FindGivesTheLeftmostMatchAndItsGroups) {
  const Regex pattern{"(a+)(x)?(b)"};
  ASSERT_EQ(pattern.error(), "");
  const auto match = pattern.find("zzaab aab", 1);
  ASSERT_TRUE(match);
  ASSERT_EQ(match->groups.size(), 4u);
  // Positions count from the start of the text, not from the search start of 1: the match "aab"
  // spans 2 to 5, with "aa" ending at 4. The unused optional group keeps its slot, empty, so there
  // are four groups.
  EXPECT_EQ(match->groups[0]->begin, 2u);
  EXPECT_EQ(match->groups[0]->end, 5u);
  EXPECT_EQ(match->groups[1]->end, 4u);
  EXPECT_FALSE(match->groups[2]);
  EXPECT_EQ(match->groups[3]->begin, 4u);
  EXPECT_FALSE(pattern.find("zzaab", 4));
  EXPECT_FALSE(pattern.find("", 0));
}

TEST(Regex, WorksOnCharactersNotBytes) {
  const Regex any_two{"^..$"};
  EXPECT_TRUE(any_two.find("\u4F5C\u8005"));
  EXPECT_TRUE(Regex{"(?i)\u00C4"}.find("\u00E4"));
}

TEST(Regex, ReplaceAllIsLiteralAndGrowsAsNeeded) {
  const Regex digits{"[0-9]+"};
  EXPECT_EQ(digits.replace_all("a1b22c333", "$0\\"), "a$0\\b$0\\c$0\\");
  EXPECT_EQ(digits.replace_all("", "x"), "");
  EXPECT_EQ(digits.replace_all("none", "x"), "none");
  const std::string many(1000, '7');
  const std::string long_text(200, 'x');
  // The output is 200 times the input's length: 1000 matches of 200 characters each.
  EXPECT_EQ(Regex{"7"}.replace_all(many, long_text).size(), 200000u);
}

// Each match replaced where find() finds it, the search going on after it: lookbehinds and
// anchors see the whole subject. A pattern that matches the empty string follows PCRE2's rule
// for where the next match may start.
TEST(Regex, ReplaceAllReplacesWhatFindFinds) {
  const Regex after_a{"(?<=a)b"};
  EXPECT_EQ(after_a.replace_all("abab bb", "-"), "a-a- bb");
  EXPECT_EQ(Regex{"^a"}.replace_all("aaa", "-"), "-aa");
  EXPECT_EQ(Regex{"\\n{2,}"}.replace_all("a\n\nb\n\n\nc\n", "\n"), "a\nb\nc\n");
  EXPECT_EQ(Regex{"x*"}.replace_all("abxc", "-"), "-a-b--c-");
  EXPECT_EQ(Regex{"\\b"}.replace_all("ab cd", "|"), "|ab| |cd|");
}

TEST(Regex, FailuresMatchNothing) {
  const Regex broken{"(unclosed"};
  EXPECT_NE(broken.error(), "");
  EXPECT_FALSE(broken.find("(unclosed"));
  EXPECT_EQ(broken.replace_all("(unclosed", "x"), "(unclosed");

  const Regex letter{"a"};
  // Ill-formed UTF-8 rules out the whole text, even though the "a" comes before the bad byte.
  EXPECT_FALSE(letter.find("a\xFF"));
  EXPECT_EQ(letter.replace_all("a\xFF", "b"), "a\xFF");
}

}  // namespace
}  // namespace quillmoor
