// The playing-time text of a probe document: exactly one decimal number or one of the words for
// infinity and not-a-number, nothing around it.
#include "extract/duration_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace quillmoor {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values are compared exactly, so the parser must round to the nearest double. Numbers too large
// for a double are accepted as infinity and those too small as zero, rather than rejected.
TEST(ParseDurationText, AcceptsDecimalNumbersOfTheGrammar) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1801.234000", 1801.234},
      {"95.5", 95.5},
      {"0", 0.0},
      {"+7", 7.0},
      {"-2.5", -2.5},
      {"12.", 12.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"2.5e-1", 0.25},
      {".5E1", 5.0},
      {"007", 7.0},
      {"0.1", 0.1},  // the nearest double, as any correct reader gives it
      {"3600.500000", 3600.5},
      {"1e999", kInfinity},
      {"-1e999", -kInfinity},
      {"1e-999", 0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = parse_duration_text(c.text);
    // An assertion, not an expectation, because the next line dereferences the value.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // Negative zero equals zero in a comparison, so the table could not show a lost sign; signbit
  // can.
  EXPECT_TRUE(std::signbit(*parse_duration_text("-0")));
  EXPECT_TRUE(std::signbit(*parse_duration_text("-1e-999")));
}

TEST(ParseDurationText, AcceptsTheWordsInAnyLetterCaseAfterASign) {
  for (const char* text : {"INF", "inf", "Inf", "+INF", "INFINITY", "infinity", "-iNfInItY"}) {
    const std::optional<double> value = parse_duration_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_TRUE(std::isinf(*value)) << text;
    EXPECT_EQ(std::signbit(*value), text[0] == '-') << text;
  }
  for (const char* text : {"NAN", "nan", "NaN", "+nan", "-NAN"}) {
    const std::optional<double> value = parse_duration_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    // NaN is unequal even to itself, hence isnan; its sign is not checked.
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
}

// The whole text must fit the grammar: a valid start such as the 12 in "12s" or the infinity in
// "INFINITYY" is not enough. Digits outside ASCII are rejected too.
TEST(ParseDurationText, RejectsEverythingElse) {
  for (const char* text :
       {"",      "N/A",   " 12.5", "12.5 ", "12.5\n", "\t1",     "12,5",      "0x10",   "0X1p3",
        ".",     "+",     "-",     "+-1",   "--1",    "1e",      "1e+",       "e5",     ".e5",
        "1.2.3", "1e5.5", "1e 5",  "1_000", "infin",  "infinit", "INFINITYY", "nan(1)", "nanq",
        "in",    "+ 1",   "1+",    "١٢",    "１２",   "12s"}) {
    EXPECT_EQ(parse_duration_text(text), std::nullopt) << text;
  }
  // The explicit length keeps the zero byte in the text; a parser that stopped at it would wrongly
  // accept "1".
  EXPECT_EQ(parse_duration_text(std::string("1\0", 2)), std::nullopt);
}

}  // namespace
}  // namespace quillmoor
