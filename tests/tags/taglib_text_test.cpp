#include <gtest/gtest.h>
#include <tstring.h>

#include <iterator>
#include <random>
#include <string>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// Our conversion of TagLib's texts gives what TagLib's own gives, surrogates paired and not
// included, and units past 16 bits, which a 32-bit wchar_t can hold.
TEST(TagLibText, ConvertsAsTagLibDoes) {
  const wchar_t units[] = {L'a',   L'~',   0x7F,   0x80,   0xE9,   0x7FF,  0x800,  0x4F5C, 0xD7FF,
                           0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFF, L'\0'};
  std::mt19937 random(20270102);
  for (int round = 0; round < 5000; ++round) {
    std::wstring text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += units[random() % std::size(units)];
    if (sizeof(wchar_t) > 2 && round % 50 == 0) text += static_cast<wchar_t>(0x1F3A7);
    const TagLib::String string(text);
    EXPECT_EQ(utf8_text(string), string.to8Bit(true)) << round;
  }
}

}  // namespace
}  // namespace quillmoor
