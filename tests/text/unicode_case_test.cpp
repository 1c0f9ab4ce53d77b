/*
 * Compares unicode_lower with a table of full lower-case mappings, including those that depend on
 * neighbouring letters, and checks that ill-formed bytes come through untouched.
 */
#include "text/unicode_case.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmoor {
namespace {

struct LowerCase {
  const char* name;
  std::string text;
  std::string expected;
};

// Capital sigma becomes U+03C2 only with a letter before it and none after, looking past
// apostrophes and combining marks. Two sigmas alone thus give U+03C3 then U+03C2, while a sigma
// after the digit 1 gives U+03C3. An ill-formed byte ends the look-back.
const LowerCase kCases[] = {
    {"empty", "", ""},
    {"ascii", "Book.M4B 42 XYZ", "book.m4b 42 xyz"},
    {"no turkish dotless i", "I", "i"},
    {"latin-1", "\u00C4\u00D6\u00DC\u00DF", "\u00E4\u00F6\u00FC\u00DF"},
    {"capital sharp s", "\u1E9E", "\u00DF"},
    {"dotted capital I becomes two code points", "\u0130", "i\u0307"},
    {"titlecase digraph", "\u01C5", "\u01C6"},
    {"kelvin sign", "\u212A", "k"},
    {"roman numeral", "\u216B", "\u217B"},
    {"cherokee", "\u13A0\u13F0\uAB70", "\uAB70\u13F8\uAB70"},
    {"georgian mtavruli", "\u1C90", "\u10D0"},
    {"deseret", "\U00010400\U00010427", "\U00010428\U0001044F"},
    {"adlam", "\U0001E900", "\U0001E922"},
    {"cjk unchanged", "\u4F5C\u8005", "\u4F5C\u8005"},
    {"sigma alone", "\u03A3", "\u03C3"},
    {"sigma at a word's end", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
    {"sigma at a word's start", "\u03A3\u0391", "\u03C3\u03B1"},
    {"sigma inside a word", "\u0391\u03A3\u0391", "\u03B1\u03C3\u03B1"},
    {"two sigmas", "\u03A3\u03A3", "\u03C3\u03C2"},
    {"sigma before punctuation", "\u0391\u03A3. \u0391", "\u03B1\u03C2. \u03B1"},
    {"case-ignorable before the sigma", "\u0391'\u03A3", "\u03B1'\u03C2"},
    {"case-ignorable then a letter after", "\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},
    {"combining mark after the sigma", "\u0391\u03A3\u0301", "\u03B1\u03C2\u0301"},
    {"digit before the sigma", "1\u03A3", "1\u03C3"},
    {"ill-formed bytes pass through",
     "A\xFF"
     "B\xC3",
     "a\xFF"
     "b\xC3"},
    {"an ill-formed byte breaks the context", "\u0391\xFF\u03A3", "\u03B1\xFF\u03C3"},
};

// Byte lengths can change either way, so results cannot be written over the input: U+0130 grows
// from two bytes to three, and the Kelvin sign shrinks from three to one.
TEST(UnicodeLower, FullMappingsAndFinalSigma) {
  for (const auto& c : kCases) EXPECT_EQ(unicode_lower(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace quillmoor
