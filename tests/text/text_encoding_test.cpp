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
    // GBK beside digits and ASCII words, as titles have them.
    {"gbk after a letter", "K\u00B8\u00E8\u00D6\u00AE\u00CD\u00F5", "K歌之王"},
    {"gbk before letters", "\u00BF\u00A8\u00C0\u00ADOK", "卡拉OK"},
    {"gbk around digits", "\u00B5\u00DA01\u00BC\u00AF", "第01集"},
    {"gbk that is also utf-8", "\u00D2\u00BB\u00D0\u00A9", "一些"},
    // UTF-8 read as Latin-1 is read again as UTF-8 when it is of one alphabet.
    {"utf-8 latin", "x-\u00C3\u00A4-y", "x-ä-y"},
    {"utf-8 latin with a dash",
     "Sigur R\u00C3\u00B3s \u00E2\u0080\u0094 \u00C3\u0081g\u00C3\u00A6tis", "Sigur Rós — Ágætis"},
    {"utf-8 cyrillic", "\u00D0\u009A\u00D0\u00B8\u00D0\u00BD\u00D0\u00BE", "Кино"},
    {"utf-8 chinese", "\u00E4\u00BD\u00A0\u00E5\u00A5\u00BD", "你好"},
    // Latin-1 and cp1252 text that is well-formed GBK stays as read.
    {"cp1252 apostrophe", "Don\u0092t Stop", "Don\u0092t Stop"},
    {"degree sign", "25\u00B0C", "25\u00B0C"},
    {"two-letter word", "\u00E7a", "\u00E7a"},
};

// What users saw become CJK: names as taggers write them, and titles of real tags.
const char* const kLatin1Names[] = {
    "Mötley Crüe",
    "Björk",
    "Les Misérables",
    "Für Elise",
    "Señor, Mañana",
    "Ça va, Édith Piaf",
    "Coração",
    "Sigur Rós, Motörhead, Brücke",
    "Ascenseur pour l'échafaud",
    "Tøem sestrám",
};

TEST(FixTextEncoding, RepairsWhatTheBytesBearOut) {
  for (const auto& c : kCases) EXPECT_EQ(fix_text_encoding(c.text), c.expected) << c.name;
}

TEST(FixTextEncoding, KeepsLatin1NamesAsWritten) {
  for (const char* name : kLatin1Names) EXPECT_EQ(fix_text_encoding(name), name);
}

}  // namespace
}  // namespace quillmoor
