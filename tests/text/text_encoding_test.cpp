/*
 * Checks that fix_text_encoding treats characters up to U+00FF as raw bytes, decodes them by their
 * byte order mark or else as GB18030, and returns the input unchanged if that fails. For example,
 * U+00C4 U+00E3 stands for the bytes C4 E3, which decode to U+4F60.
 */
#include "extract/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmoor {
namespace {

using namespace std::string_literals;

struct EncodingCase {
  const char* name;
  // Some inputs contain zero bytes, so their literals carry the s suffix, which keeps the full
  // length.
  std::string text;
  std::string expected;
};

// Latin-1 look-alikes are written as \u escapes: each stands for the byte of the same value.
const EncodingCase kCases[] = {
    {"empty", "", ""},
    {"ascii", "Chapter 1", "Chapter 1"},
    {"gbk read as latin-1", "\u00C4\u00E3\u00BA\u00C3", "\u4F60\u597D"},
    {"four-byte gb18030", "\u0095\u0032\u0082\u0036", "\U00020000"},
    {"byte 80", "\u0080", "\u20AC"},
    {"not gbk: lead at the end", "Caf\u00E9", "Caf\u00E9"},
    {"mixed with a character from U+0100", "\u00C4\u00E3\u0100", "\u00C4\u00E3\u0100"},
    {"already chinese", "\u4F60\u597D", "\u4F60\u597D"},
    {"chinese and latin-1", "\u00C4\u00E3\u4F60", "\u00C4\u00E3\u4F60"},
    {"utf-8 bom", "\u00EF\u00BB\u00BF\u00C3\u00A9t\u00C3\u00A9", "\u00E9t\u00E9"},
    {"utf-8 bom alone", "\u00EF\u00BB\u00BF", ""},
    {"utf-8 bom, rest not utf-8", "\u00EF\u00BB\u00BF\u00E9", "\u00EF\u00BB\u00BF\u00E9"},
    {"utf-16le bom", "\u00FF\u00FEA\0\u0060O"s, "A\u4F60"},
    {"utf-16le surrogate pair", "\u00FF\u00FE\u003D\u00D8\0\u00DE"s, "\U0001F600"},
    {"utf-16le odd length", "\u00FF\u00FEA", "\u00FF\u00FEA"},
    {"utf-16le lone surrogate", "\u00FF\u00FE\0\u00D8"s, "\u00FF\u00FE\0\u00D8"s},
    {"utf-16be bom", "\u00FE\u00FFO\u0060", "\u4F60"},
    {"utf-16be low surrogate first", "\u00FE\u00FF\u00DC\0"s, "\u00FE\u00FF\u00DC\0"s},
    {"ill-formed utf-8 kept as read", "\xC4\xE3", "\xC4\xE3"},
};

// A mark settles the encoding: EF BB BF E9 would also pair up as GB18030, but after a UTF-8 mark
// the failed decode leaves the text alone.
TEST(FixTextEncoding, RepairsOnlyWhatDecodesCleanly) {
  for (const auto& c : kCases) EXPECT_EQ(fix_text_encoding(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace quillmoor
