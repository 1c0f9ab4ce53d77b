#include "text/charset_evidence.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

#include "text/code_point_ranges.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// The letters of the alphabets whose UTF-8 takes two bytes and that Western libraries hold.
constexpr CodePointRange kAlphabets[] = {
    {0x00C0, 0x017F},  // Latin-1's letters and Latin Extended-A
    {0x0386, 0x03CE},  // Greek
    {0x0400, 0x045F},  // Cyrillic
    {0x05D0, 0x05EA},  // Hebrew
    {0x0621, 0x064A},  // Arabic
};

bool is_latin1_sign(char32_t c) { return (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7; }

bool is_private_use(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool is_ascii_letter(unsigned char byte) { return in_range(byte | 0x20, 'a', 'z'); }

// A letter of Latin-1, or one of cp1252's marks and letters in 80-9F.
bool is_word_byte(unsigned char byte) {
  return in_range(byte, 0x80, 0x9F) || (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7);
}

// GB2312 within GBK: symbols in rows A1-A9 and hanzi in rows B0-F7, with a second byte in A1-FE.
bool is_gb2312(unsigned char lead, unsigned char trail) {
  return (in_range(lead, 0xA1, 0xA9) || in_range(lead, 0xB0, 0xF7)) && in_range(trail, 0xA1, 0xFE);
}

// A run of GBK characters of more than one byte, between ASCII bytes or the ends of the text.
struct Run {
  bool letter_before = false;  // an ASCII letter right before it
  std::size_t characters = 0;
  // A character of GBK's extension or user-defined areas, of four bytes, or 0x80.
  bool outside_gb2312 = false;
  // Every byte a letter of Latin-1 or a byte of cp1252's marks and letters (80-9F); a second
  // byte may be an ASCII letter.
  bool letters_only = true;
  // Every character a Latin-1 letter or sign, then an ASCII letter.
  bool sign_then_letter_only = true;
};

// Latin-1 text puts its accented letters inside words of ASCII letters, one or two at a time;
// GBK text puts its characters side by side, and the Chinese of almost every GBK tag is GB2312,
// whose bytes are all in A1-FE, a third of them Latin-1's signs. So a run reads as a part of a
// Latin-1 word when
// - it stands between two ASCII letters: accented letters inside a word (Cora|çã|o, Mis|ér|ables);
// - it touches an ASCII letter and is made of letters only, and either holds a character
//   outside GB2312, which is where an accented letter and the ASCII letter after it land
//   (Bj|ör|k, l'|éc|hafaud, |Éd|ith) as does a cp1252 mark before a letter (Don|’t|), or is
//   one GB2312 character: two accented letters at a word's edge (cr|éé|, Gef|äß|, |Éé|n);
// - every character in it is a Latin-1 letter or sign followed by an ASCII letter, which no
//   GB2312 character is: a short word of its own (|ça|, |år|, |âgée|, 25|°C|).
// Chinese text meets these only where one GB2312 character of two Latin-1 letters sits against
// an ASCII letter (T恤) or where rare characters of GBK's extension areas stand alone (纔).
bool is_part_of_latin1_word(const Run& run, bool letter_after) {
  if (run.letter_before && letter_after) return true;
  if ((run.letter_before || letter_after) && run.letters_only &&
      (run.outside_gb2312 || run.characters == 1)) {
    return true;
  }
  return run.sign_then_letter_only;
}

}  // namespace

bool is_utf8_in_one_alphabet(std::string_view bytes) {
  const CodePointRange* alphabet = nullptr;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::optional<char32_t> code_point = next_code_point(bytes, pos);
    if (!code_point) return false;
    const char32_t c = *code_point;
    if (c < 0x80 || is_latin1_sign(c)) continue;
    if (c >= 0x800) {
      if (is_private_use(c)) return false;
      continue;
    }
    const auto found = std::find_if(
        std::begin(kAlphabets), std::end(kAlphabets),
        [c](const CodePointRange& letters) { return c >= letters.first && c <= letters.last; });
    if (found == std::end(kAlphabets) || (alphabet && found != alphabet)) return false;
    alphabet = found;
  }
  return true;
}

bool holds_latin1_word(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::optional<Run> run;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      if (run && is_part_of_latin1_word(*run, is_ascii_letter(lead))) return true;
      run.reset();
      ++i;
      continue;
    }
    if (!run) run = Run{.letter_before = i > 0 && is_ascii_letter(at(i - 1))};
    const unsigned char trail = i + 1 < bytes.size() ? at(i + 1) : 0;
    const std::size_t size = lead == 0x80 ? 1 : in_range(trail, 0x30, 0x39) ? 4 : 2;
    ++run->characters;
    if (size != 2 || !is_gb2312(lead, trail)) run->outside_gb2312 = true;
    if (size > 2 || !is_word_byte(lead) ||
        (size == 2 && !is_word_byte(trail) && !is_ascii_letter(trail))) {
      run->letters_only = false;
    }
    if (size != 2 || lead < 0xA0 || !is_ascii_letter(trail)) run->sign_then_letter_only = false;
    i += size;
  }
  return run && is_part_of_latin1_word(*run, false);
}

}  // namespace quillmoor
