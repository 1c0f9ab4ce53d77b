// fix_text_encoding over real words: every accented word of Debian's word lists of nine European
// languages, stored as Latin-1 (and as UTF-8) and read as Latin-1, and every word of jieba's
// Chinese dictionary, stored as GBK and read as Latin-1, with phrases made of them as titles have
// them. scripts/install-deps-linux.sh installs the lists; they are read here, at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extract/text_encoding.h"
#include "test_support.h"
#include "text/gb18030.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// The files of wfrench, wngerman, wspanish, wportuguese, witalian, wswedish, wdanish, wnorwegian
// (both its lists) and wdutch.
const char* const kEuropeanLists[] = {"french",  "ngerman", "spanish", "portuguese", "italian",
                                      "swedish", "danish",  "bokmaal", "nynorsk",    "dutch"};

constexpr double kChineseRepairedAtLeast = 0.995;
constexpr std::size_t kPhrases = 20000;
constexpr std::size_t kMissesShown = 12;

std::string file_text(const std::string& path) {
  return testing::read_file_bytes(testing::utf8_path(path));
}

// Calls `take` with each line of `text`.
template <typename Take>
void for_each_line(std::string_view text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    take(text.substr(start, end - start));
    start = end + 1;
  }
}

std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(next_code_point(utf8, pos).value_or(0xFFFD));
  return out;
}

// What a reader that takes `bytes` for Latin-1 gives: each byte the character of its value.
std::string read_as_latin1(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) append_utf8(text, static_cast<unsigned char>(byte));
  return text;
}

// The words of a list that hold a letter outside ASCII and only letters Latin-1 has, as Latin-1
// bytes. The lists come in UTF-8 or in Latin-1.
std::vector<std::string> latin1_words(const std::string& list) {
  const std::string text = file_text(QUILLMOOR_WORD_LIST_DIR "/" + list);
  const bool utf8 = is_valid_utf8(text);
  std::vector<std::string> words;
  for_each_line(text, [&](std::string_view line) {
    const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (std::all_of(line.begin(), line.end(), is_ascii)) return;
    if (!utf8) {
      words.emplace_back(line);
      return;
    }
    std::string bytes;
    for (const char32_t c : code_points(line)) {
      if (c > 0xFF) return;
      bytes.push_back(static_cast<char>(c));
    }
    words.push_back(std::move(bytes));
  });
  return words;
}

// The first letter in upper case, as a title has it; ß and ÿ have no upper case in Latin-1.
std::string capitalised(std::string word) {
  const auto first = static_cast<unsigned char>(word[0]);
  if ((first >= 'a' && first <= 'z') || (first >= 0xE0 && first <= 0xFE && first != 0xF7)) {
    word[0] = static_cast<char>(first - 0x20);
  }
  return word;
}

// GBK's encoder, taken from its decoder: each character of a two-byte sequence, at its first.
class GbkEncoder {
 public:
  GbkEncoder() {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
        const DecodedText decoded = decode_gb18030(bytes);
        if (!decoded.malformed) bytes_of_.emplace(code_points(decoded.text)[0], bytes);
      }
    }
  }

  // The GBK bytes of `text`, or nothing when GBK cannot hold one of its characters.
  std::optional<std::string> encode(std::string_view text) const {
    std::string out;
    for (const char32_t c : code_points(text)) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (const auto found = bytes_of_.find(c); found != bytes_of_.end()) {
        out += found->second;
      } else {
        return std::nullopt;
      }
    }
    return out;
  }

 private:
  std::unordered_map<char32_t, std::string> bytes_of_;
};

bool has_cjk_ideograph(std::string_view text) {
  for (const char32_t c : code_points(text)) {
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xF900 && c <= 0xFAFF)) {
      return true;
    }
  }
  return false;
}

// Titles as they hold Chinese words: numbered episodes and volumes, ASCII words beside hanzi.
std::string title_of(const std::string& words, std::mt19937& random) {
  const std::string n = std::to_string(random() % 100);
  switch (random() % 8) {
    case 0:
      return words;
    case 1:
      return "第" + std::string(n.size() < 2 ? "0" : "") + n + "集 " + words;
    case 2:
      return "Vol." + n + " " + words;
    case 3:
      return words + " " + n;
    case 4:
      return words + "OK";
    case 5:
      return "K" + words;
    case 6:
      return words + " (Live)";
    default:
      return words + " DJ版";
  }
}

// Texts checked and those that came back otherwise, the first of them shown.
struct Tally {
  std::size_t checked = 0;
  std::vector<std::string> misses;

  void check(const std::string& got, const std::string& expected) {
    ++checked;
    if (got != expected) misses.push_back(expected + " -> " + got);
  }
  double rate() const { return 1.0 - static_cast<double>(misses.size()) / checked; }
  std::string report(const char* what) const {
    std::string text = std::string(what) + ": " + std::to_string(checked - misses.size()) + " of " +
                       std::to_string(checked) + " (" + std::to_string(100 * rate()) + "%)";
    for (std::size_t i = 0; i < misses.size() && i < kMissesShown; ++i) {
      text += (i == 0 ? "; first misses: " : ", ") + misses[i];
    }
    return text;
  }
};

TEST(WordLists, EuropeanWordsComeBackAsWritten) {
  std::mt19937 random(29);
  Tally words, phrases, utf8;
  for (const char* list : kEuropeanLists) {
    const std::vector<std::string> latin1 = latin1_words(list);
    ASSERT_GT(latin1.size(), 1000u) << list;
    for (const std::string& bytes : latin1) {
      const std::string word = read_as_latin1(bytes);
      words.check(fix_text_encoding(word), word);
      utf8.check(fix_text_encoding(read_as_latin1(word)), word);
    }
    for (std::size_t i = 0; i < kPhrases / std::size(kEuropeanLists); ++i) {
      std::string phrase;
      for (unsigned n = 2 + random() % 2; n > 0; --n) {
        phrase += (phrase.empty() ? "" : " ") + capitalised(latin1[random() % latin1.size()]);
      }
      const std::string title = read_as_latin1(phrase);
      phrases.check(fix_text_encoding(title), title);
    }
  }
  std::printf("%s\n%s\n%s\n", words.report("words as Latin-1").c_str(),
              phrases.report("phrases as Latin-1").c_str(),
              utf8.report("words as UTF-8 read as Latin-1").c_str());
  // Alone, the two accented letters of çà are one GB2312 character too (玎), and nothing in the
  // bytes tells the two apart: the repair takes the GBK reading.
  EXPECT_EQ(words.misses, std::vector<std::string>{"çà -> 玎"}) << words.report("words");
  EXPECT_TRUE(phrases.misses.empty()) << phrases.report("phrases");
  EXPECT_TRUE(utf8.misses.empty()) << utf8.report("UTF-8");
}

TEST(WordLists, ChineseReadAsLatin1IsRepaired) {
  const GbkEncoder gbk;
  Tally words, phrases;
  std::vector<std::string> dictionary;
  for_each_line(file_text(QUILLMOOR_JIEBA_DICT), [&](std::string_view line) {
    const std::string word(line.substr(0, line.find(' ')));
    if (!has_cjk_ideograph(word)) return;
    if (const auto bytes = gbk.encode(word)) {
      words.check(fix_text_encoding(read_as_latin1(*bytes)), word);
      dictionary.push_back(word);
    }
  });
  ASSERT_GT(dictionary.size(), 300000u);

  std::mt19937 random(29);
  for (std::size_t i = 0; i < kPhrases; ++i) {
    std::string joined;
    for (unsigned n = 2 + random() % 3; n > 0; --n) {
      joined += dictionary[random() % dictionary.size()];
    }
    const std::string title = title_of(joined, random);
    phrases.check(fix_text_encoding(read_as_latin1(*gbk.encode(title))), title);
  }
  std::printf("%s\n%s\n", words.report("dictionary words").c_str(),
              phrases.report("phrases").c_str());
  EXPECT_GE(words.rate(), kChineseRepairedAtLeast) << words.report("words");
  EXPECT_GE(phrases.rate(), kChineseRepairedAtLeast) << phrases.report("phrases");
}

}  // namespace
}  // namespace quillmoor
