#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillmoor {
namespace {

// Sequence by sequence, as the checker reads a text that is not ASCII.
bool valid_sequence_by_sequence(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!next_code_point(text, pos)) return false;
  }
  return true;
}

// Well-formed and ill-formed sequences at every place in runs of ASCII, before, inside and after
// the eight-byte steps the checkers take through ASCII.
TEST(Utf8, TellsIllFormedSequencesAndNonAsciiBytesWhereverTheyAre) {
  const std::string_view sequences[] = {
      "\xC3\xA4",     "\xE4\xBD\xA0", "\xF0\x9F\x8E\xB5", "\x7F",        "\xC3",
      "\xC0\xAF",     "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",        "\xE4\xBD",
      "\xF0\x9F\x8E", "\xFF",         "\xC2\x7F",         "\xE0\x9F\x80"};
  for (const std::string_view sequence : sequences) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string text =
            std::string(before, 'a') + std::string(sequence) + std::string(after, 'b');
        EXPECT_EQ(is_valid_utf8(text), valid_sequence_by_sequence(text))
            << before << " " << after << " " << testing::PrintToString(sequence);
        EXPECT_EQ(is_ascii(text), sequence == "\x7F")
            << before << " " << after << " " << testing::PrintToString(sequence);
      }
    }
  }
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8(std::string(100, 'x')));
  EXPECT_TRUE(is_ascii(""));
  EXPECT_TRUE(is_ascii(std::string(100, 'x')));
}

}  // namespace
}  // namespace quillmoor
