/*
 * Pins down the JSON text the program writes and accepts: number format, key order and escapes for
 * the writer, then number kinds, oversized numbers and nesting depth for the reader. Writer
 * results are compared with fixed strings and with nlohmann's dump. Two reader tests also print
 * what they read through the writer, so a change in its number format can fail them too. A refused
 * text shows as a read_json result that tests false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quillmoor {
namespace {

// The cases sit on both sides of each switch in notation: 0.00001 stays plain but 1e-6 takes an
// exponent, and 1e15 stays plain but 1e16 becomes "1e+16". Plain whole numbers keep ".0", which
// marks them as doubles, and JSON has no spelling for NaN or infinity, hence null.
TEST(JsonWriter, WritesDoublesInShortestFormWithTheExponentRule) {
  const std::pair<double, const char*> cases[] = {
      {3600.0, "3600.0"},
      {12.34, "12.34"},
      {0.001234, "0.001234"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1.5e15, "1500000000000000.0"},
      {1e16, "1e+16"},
      {1.234e33, "1.234e+33"},
      {5e-324, "5e-324"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789012345.6, "123456789012345.6"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(to_json_text(Json(value)), text) << text;
}

TEST(JsonWriter, WritesCompactSortedObjectsAndEscapes) {
  Json value = {{"b", Json::array({1, -2, true, nullptr})}, {"a", "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f"}};
  // The 0x7f byte and the slash must come out unescaped. The byte needs an ordinary literal of its
  // own, since a raw one would keep "\x7f" as four characters.
  EXPECT_EQ(to_json_text(value), R"({"a":"q\"b\\s/\b\f\n\r\t\u0001\u001f)"
                                 "\x7f"
                                 R"(","b":[1,-2,true,null]})");
  EXPECT_EQ(to_json_text(Json::parse(R"({"\u00e9":1,"z":2,"Z":3})")), "{\"Z\":3,\"z\":2,\"\xc3\xa9\":1}");
  // The explicit length keeps the zero byte; without it the string would end after "a".
  EXPECT_EQ(to_json_text(Json(std::string("a\0b", 3))), R"("a\u0000b")");
}

// Strings escaped in runs write what a character-by-character escape writes: nlohmann's own
// dump, whose rules are the same for valid UTF-8 (control characters as lower-case \u00XX).
TEST(JsonWriter, EscapesStringsAsTheLibraryDumpDoes) {
  // Multi-byte characters are whole pieces, so any joining of them is valid UTF-8; dump() throws
  // on anything else.
  const std::string_view pieces[] = {"a", "Zz ", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t",
                                     std::string_view("\0", 1), "\x01", "\x1f", "\x7f",
                                     "\xc3\xa9", "\xe4\xbd\x9c", "\xf0\x9f\x8e\xa7"};
  // A fixed seed, with plain remainders instead of a library distribution, gives the same strings
  // on every platform.
  std::mt19937 random(20270102);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Between 0 and 23 pieces, so empty strings come up too.
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    EXPECT_EQ(to_json_text(Json(text)), Json(text).dump()) << Json(text).dump();
  }
}

// The first four numbers are the 64-bit limits and their neighbours: 2^64-1 is still unsigned and
// -2^63 still signed, while one step beyond either becomes a double. Spelling decides the rest:
// 1.0 and 1e2 are doubles despite their whole values.
TEST(JsonReader, ChoosesNumberKinds) {
  const auto value = read_json(R"([18446744073709551615,18446744073709551616,-9223372036854775808,
                                   -9223372036854775809,-0,1.0,1e2])");
  ASSERT_TRUE(value);
  const Json& a = *value;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_float());
  // is_number_integer() also holds for unsigned values, so the second check is what proves the
  // signed kind.
  EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
  EXPECT_TRUE(a[3].is_number_float());
  // As an integer, -0 loses its sign and prints as 0, unlike the double -0.0.
  EXPECT_TRUE(a[4].is_number_integer());
  EXPECT_TRUE(a[5].is_number_float());
  EXPECT_TRUE(a[6].is_number_float());
  EXPECT_EQ(to_json_text(a), "[18446744073709551615,1.8446744073709552e+19,-9223372036854775808,"
                             "-9.223372036854776e+18,0,1.0,100.0]");
}

// A number too large for a double is one all the same: it reads as an infinity of its sign,
// which the writer prints as null. Only numbers outside strings are looked at, and a text that
// is not JSON stays refused.
TEST(JsonReader, ReadsNumbersTooLargeForADoubleAsInfinities) {
  // 400 digits with no exponent: the largest double has 309, so plain integers can overflow as
  // well.
  const std::string digits(400, '9');
  // Size is judged by value, not by exponent: 0.001e312 is 1e309 and overflows, while 0e9999 is
  // zero. 1e-400 is too small and reads as 0.0.
  const auto value = read_json(R"({"a":1e400,"b":-2.5E+999,"c":0.001e312,"d":)" + digits +
                               R"(,"e":"1e400","f":1e-400,"g":[0e9999,1e308]})");
  ASSERT_TRUE(value);
  const Json& v = *value;
  EXPECT_EQ(v["a"].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(v["b"].get<double>(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v["c"].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(v["d"].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(v["e"], "1e400");
  EXPECT_EQ(to_json_text(v), R"({"a":null,"b":null,"c":null,"d":null,"e":"1e400","f":0.0,)"
                             R"("g":[0.0,1e+308]})");
  // Each text pairs an oversized number with a syntax error, such as a leading zero or no digit
  // after the point, so handling the number must not hide the error.
  for (const char* broken : {"[1e400-5]", "[01e400]", "[1e400,]", "[\"1e400]", "[1.e400]"}) {
    EXPECT_FALSE(read_json(broken)) << broken;
  }
}

TEST(JsonReader, LimitsNestingForObjectsAndArraysAlike) {
  std::string deep;
  for (int i = 0; i < 126; ++i) deep += "{\"k\":";
  // 126 objects around one array make 127 levels, which is accepted; the extra array in the next
  // line makes 128, which is not.
  EXPECT_TRUE(read_json(deep + "[]" + std::string(126, '}')));
  EXPECT_FALSE(read_json(deep + "[[]]" + std::string(126, '}')));
  // Unclosed brackets would be refused at any depth; the point is that read_json returns instead
  // of exhausting the stack.
  EXPECT_FALSE(read_json(std::string(100000, '[')));
}

}  // namespace
}  // namespace quillmoor
