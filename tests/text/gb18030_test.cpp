/*
 * Checks decode_gb18030 in two ways: a table of chosen sequences with their exact text and error
 * flag, and a sweep over every two-byte pair in the lead and trail ranges. The table covers the
 * edges of the mappings and how decoding resumes after an error; the sweep checks that no valid
 * pair is rejected.
 */
#include "text/gb18030.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmoor {
namespace {

struct Gb18030Case {
  const char* name;
  std::string bytes;
  std::string text;  // UTF-8, U+FFFD for each error
  bool malformed;
};

// Must stand before kCases, whose rows use it while they are being initialised in order of
// definition. Being a std::string, it can be joined to literals with +.
const std::string kBad = "\uFFFD";

// Bytes after a failed lead are decoded afresh. In 81 30 81 C4 E3 the fourth byte is no digit, so
// the first 81 is an error, 30 reads as "0", 81 C4 pairs up as U+4F33, and E3 is left alone at the
// end as a second error. Some literals are split in two because a \x escape would swallow a
// following "a" or "b" as another hex digit.
const Gb18030Case kCases[] = {
    {"empty", "", "", false},
    {"ascii", "Tom & Jerry 42", "Tom & Jerry 42", false},
    {"byte 80 is the euro sign", "\x80", "\u20AC", false},
    {"two-byte", "\xC4\xE3\xBA\xC3", "\u4F60\u597D", false},
    {"first pointer", "\x81\x40", "\u4E02", false},
    {"trail 7E", "\x81\x7E", "\u4E8A", false},
    {"trail 80 skips 7F", "\x81\x80", "\u4E90", false},
    {"last trail of a lead", "\x81\xFE", "\u4FA2", false},
    {"last pointer", "\xFE\xFE", "\uE4C5", false},
    // GB18030-2022 moved these off the private use area (A3A0 was U+E5E5).
    {"A3A0 is the ideographic space", "\xA3\xA0", "\u3000", false},
    {"A8BC", "\xA8\xBC", "\u1E3F", false},
    {"FE59", "\xFE\x59", "\u9FB4", false},
    {"four-byte first range", "\x81\x30\x81\x30", "\u0080", false},
    {"four-byte inside a range", "\x81\x30\x84\x36", "\u00A5", false},
    {"four-byte pointer 7457", "\x81\x35\xF4\x37", "\uE7C7", false},
    {"four-byte last BMP pointer", "\x84\x31\xA4\x39", "\uFFFF", false},
    {"four-byte supplementary", "\x95\x32\x82\x36", "\U00020000", false},
    {"four-byte U+10000", "\x90\x30\x81\x30", "\U00010000", false},
    {"four-byte U+10FFFF", "\xE3\x32\x9A\x35", "\U0010FFFF", false},
    {"four-byte gap after BMP", "\x84\x31\xA5\x30", kBad, true},
    {"four-byte beyond U+10FFFF", "\xE3\x32\x9A\x36", kBad, true},
    {"four-byte highest bytes", "\xFE\x39\xFE\x39", kBad, true},
    {"byte FF",
     "a\xFF"
     "b",
     "a" + kBad + "b", true},
    {"lead at the end", "a\x81", "a" + kBad, true},
    {"ascii trail is read again", "\x81\x20x", kBad + " x", true},
    {"trail 7F is read again", "\x81\x7F", kBad + "\x7F", true},
    {"trail FF is consumed",
     "\x81\xFF"
     "a",
     kBad + "a", true},
    {"two of four bytes at the end", "\x81\x30", kBad, true},
    {"three of four bytes at the end", "\x81\x30\x81", kBad, true},
    {"bad third byte: second and third read again", "\x81\x30\x20", kBad + "0 ", true},
    {"bad fourth byte: three bytes read again", "\x81\x30\x81\x20", kBad + "0" + kBad + " ", true},
    {"bytes read again pair up anew", "\x81\x30\x81\xC4\xE3", kBad + "0\u4F33" + kBad, true},
};

TEST(Gb18030, DecodesAsTheWhatwgDecoderDoes) {
  for (const auto& c : kCases) {
    const DecodedText decoded = decode_gb18030(c.bytes);
    EXPECT_EQ(decoded.text, c.text) << c.name;
    EXPECT_EQ(decoded.malformed, c.malformed) << c.name;
  }
}

TEST(Gb18030, NoTwoByteSequenceDecodesToE5E5) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // The casts are required: braces do not allow an int variable to narrow to char.
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const DecodedText decoded = decode_gb18030(bytes);
      EXPECT_NE(decoded.text, "\uE5E5") << lead << " " << trail;
      // 7F is the one invalid trail in the swept range, so each of the 126 leads has 190 valid
      // trails and one malformed pair.
      EXPECT_EQ(decoded.malformed, trail == 0x7F) << lead << " " << trail;
    }
  }
}

}  // namespace
}  // namespace quillmoor
