/*
 * Checks the refinement of descriptions in two ways. A table of metadata records, each with the
 * record it must turn into, drives refine_description on one thread and on four at once. The
 * cleaning and the cutting of credit names are also run on thousands of random texts and compared
 * with plain versions written here, which spell the rules out step by step. Those versions call
 * the program's own Regex, trim_white_space and next_code_point, so they test how the steps
 * combine, not those helpers.
 */
#include "extract/description.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/regex.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace quillmoor {
namespace {

struct DescriptionCase {
  const char* name;
  // Any JSON value, not just an object: one case passes null, which must come back as null.
  Json metadata;
  Json expected;  // kUnchanged: the record must come back exactly as it went in
};

// A default-made Json is null, and expect_refined reads a null expectation as "the same as the
// input".
const Json kUnchanged;

// The table is built at the first call. C++ makes the set-up of a local static thread-safe, so the
// threaded test may be the first to call this, from several threads.
const std::vector<DescriptionCase>& cases() {
  static const std::vector<DescriptionCase> table = {
      // Cleaning.
      {"paragraphs", {{"description", "<p>One</p><p>Two</p>"}}, {{"description", "One\nTwo"}}},
      {"only lower-case break tags make lines",
       {{"description", "a<br>b<BR>c<br/>d<br />e"}},
       {{"description", "a\nbc\nd\ne"}}},
      {"entities and blank runs",
       {{"description", "Tom &amp; Jerry&nbsp;&nbsp;show"}},
       {{"description", "Tom & Jerry show"}}},
      {"entities decoded after tags, &amp; first",
       {{"description", "&amp;lt;b&amp;gt;"}},
       {{"description", "<b>"}}},
      {"other entities stay",
       {{"description", "&quot;x&#39; &amp;nbsp;"}},
       {{"description", "&quot;x&#39; &nbsp;"}}},
      {"a tag runs to the next >", {{"description", "5 < 6 and 7 > 3"}}, {{"description", "5 3"}}},
      {"a lone < stays", {{"description", "5 < 6"}}, {{"description", "5 < 6"}}},
      {"tags starting with p open a line",
       {{"description", "<pre>code</pre>"}},
       {{"description", "code"}}},
      {"tags in any case, across lines",
       {{"description", "<P>A</P><PARAM\nname=x>B<b\n>C"}},
       {{"description", "A\nBC"}}},
      {"a blank line between paragraphs stays",
       {{"description", "<p>A</p> <p>B</p>"}},
       {{"description", "A\n \nB"}}},
      {"line-feed runs merge", {{"description", "a\n\n\nb\nc"}}, {{"description", "a\nb\nc"}}},
      {"carriage returns keep empty lines",
       {{"description", "a\r\n\r\nb"}},
       {{"description", "a\r\n\r\nb"}}},
      {"tabs and no-break spaces merge",
       {{"description", "a\t\u00A0 b"}},
       {{"description", "a b"}}},
      {"trimmed by White_Space",
       {{"description", "\u3000\u0085 text \u2029"}},
       {{"description", "text"}}},
      {"empty paragraph kept as it was", {{"description", "<p></p>"}}, kUnchanged},
      {"only tags and blanks kept as they were",
       {{"description", " <i> </i><br />\t"}},
       kUnchanged},
      {"blank description untouched", {{"description", " \u3000\n"}, {"artist", ""}}, kUnchanged},
      {"empty description untouched", {{"description", ""}}, kUnchanged},
      {"description not a string", {{"description", 5}, {"artist", ""}}, kUnchanged},
      {"no description", {{"artist", ""}}, kUnchanged},
      {"record not an object", nullptr, kUnchanged},
      {"ill-formed utf-8 kept whole",
       {{"description", "<p>\xFF</p>\n\u6F14\u64AD\uFF1AX"}},
       kUnchanged},
      // Credits.
      {"author and narrator, no artist",
       {{"description",
         "\u4F5C\u8005\uFF1A\u5F20\u4E09\uFF0C\u674E\u56DB\n"
         "\u6F14\u64AD\uFF1A\u738B\u4E94"},
        {"title", "T"}},
       {{"description",
         "\u4F5C\u8005\uFF1A\u5F20\u4E09\uFF0C\u674E\u56DB\n"
         "\u6F14\u64AD\uFF1A\u738B\u4E94"},
        {"title", "T"},
        {"album_artist", "\u5F20\u4E09"},
        {"narrator", "\u738B\u4E94"},
        {"artist", "\u738B\u4E94"}}},
      {"artist naming the narrator, trailing space",
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"}, {"artist", "\u738B\u4E94 "}},
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"},
        {"artist", "\u738B\u4E94"},
        {"narrator", "\u738B\u4E94"}}},
      {"another artist stays",
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"}, {"artist", "Someone Else"}},
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"},
        {"artist", "Someone Else"},
        {"narrator", "\u738B\u4E94"}}},
      {"artist that is not a string counts as empty",
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"}, {"artist", 7}},
       {{"description", "\u6F14\u64AD\uFF1A\u738B\u4E94"},
        {"artist", "\u738B\u4E94"},
        {"narrator", "\u738B\u4E94"}}},
      {"author alone leaves artist alone",
       {{"description", "\u4F5C\u8005\uFF1A\u5F20\u4E09"}},
       {{"description", "\u4F5C\u8005\uFF1A\u5F20\u4E09"}, {"album_artist", "\u5F20\u4E09"}}},
      {"ascii colons, cut at the semicolon",
       {{"description", "\u539F\u8457: Liu; \u6717\u8BFB: Chen"}},
       {{"description", "\u539F\u8457: Liu; \u6717\u8BFB: Chen"},
        {"album_artist", "Liu"},
        {"narrator", "Chen"},
        {"artist", "Chen"}}},
      {"first credit takes the rest of its line",
       {{"description", "\u4F5C\u8005\uFF1A\u5F20\u4E09 \u6F14\u64AD\uFF1A\u674E\u56DB"}},
       {{"description", "\u4F5C\u8005\uFF1A\u5F20\u4E09 \u6F14\u64AD\uFF1A\u674E\u56DB"},
        {"album_artist", "\u5F20\u4E09 \u6F14\u64AD\uFF1A\u674E\u56DB"},
        {"narrator", "\u674E\u56DB"},
        {"artist", "\u674E\u56DB"}}},
      {"space after the colon spans the line break",
       {{"description", "\u4F5C\u8005\uFF1A\n\u5F20\u4E09"}},
       {{"description", "\u4F5C\u8005\uFF1A\n\u5F20\u4E09"}, {"album_artist", "\u5F20\u4E09"}}},
      {"space around the colon: CR LF, U+3000, U+0085",
       {{"description", "\u4F5C\u5BB6 \uFF1A\r\n\u5F20\u4E09\r\n\u4E3B\u64AD\u0085\u3000:\u3000X"}},
       {{"description", "\u4F5C\u5BB6 \uFF1A\r\n\u5F20\u4E09\r\n\u4E3B\u64AD\u0085\u3000:\u3000X"},
        {"album_artist", "\u5F20\u4E09"},
        {"narrator", "X"},
        {"artist", "X"}}},
      {"credit cut to nothing is not written",
       {{"description", "\u4F5C\u8005\uFF1A\uFF0C\u5F20\u4E09\n\u64AD\u8BB2\uFF1A\uFF1B"},
        {"artist", "A"}},
       {{"description", "\u4F5C\u8005\uFF1A\uFF0C\u5F20\u4E09\n\u64AD\u8BB2\uFF1A\uFF1B"},
        {"artist", "A"}}},
      {"label inside a longer word",
       {{"description", "\u5408\u4F5C\u8005\uFF1A\u8D75\u516D"}},
       {{"description", "\u5408\u4F5C\u8005\uFF1A\u8D75\u516D"}, {"album_artist", "\u8D75\u516D"}}},
      {"ideographic comma is no separator, full stop is",
       {{"description",
         "\u4F5C\u8005\uFF1A\u5F20\u4E09\u3001\u674E\u56DB\n"
         "\u6F14\u64AD\uFF1A\u738B\u4E94\u3002\u66F4\u591A"}},
       {{"description",
         "\u4F5C\u8005\uFF1A\u5F20\u4E09\u3001\u674E\u56DB\n"
         "\u6F14\u64AD\uFF1A\u738B\u4E94\u3002\u66F4\u591A"},
        {"album_artist", "\u5F20\u4E09\u3001\u674E\u56DB"},
        {"narrator", "\u738B\u4E94"},
        {"artist", "\u738B\u4E94"}}},
      {"first match of each label group wins",
       {{"description",
         "<p>\u4F5C\u8005\uFF1AA,B</p><p>\u539F\u8457\uFF1AC</p>"
         "<p>\u6717\u8BFB\uFF1AD</p><p>\u6F14\u64AD\uFF1AE</p>"}},
       {{"description",
         "\u4F5C\u8005\uFF1AA,B\n\u539F\u8457\uFF1AC\n"
         "\u6717\u8BFB\uFF1AD\n\u6F14\u64AD\uFF1AE"},
        {"album_artist", "A"},
        {"narrator", "D"},
        {"artist", "D"}}},
      {"U+180E is not white space",
       {{"description", "\u4F5C\u8005\u180E\uFF1A\u5F20\u4E09"}},
       {{"description", "\u4F5C\u8005\u180E\uFF1A\u5F20\u4E09"}}},
      {"no colon, no credit",
       {{"description", "\u4F5C\u8005 \u5F20\u4E09"}},
       {{"description", "\u4F5C\u8005 \u5F20\u4E09"}}},
  };
  return table;
}

void expect_refined(const DescriptionCase& c) {
  // refine_description edits in place, so it gets a copy: the table is shared between tests and
  // threads, and the input is needed again below for the unchanged cases.
  Json metadata = c.metadata;
  refine_description(metadata);
  EXPECT_EQ(metadata, c.expected.is_null() ? c.metadata : c.expected) << c.name;
}

TEST(RefineDescription, CleansAndDrawsCredits) {
  // A failed EXPECT doesn't stop the loop, so one run reports every failing case by its name.
  for (const auto& c : cases()) expect_refined(c);
}

// The cleaning as it is written down: every pattern run on every text, none left out where the
// text cannot hold what it matches.
std::string clean_with_every_pattern(std::string_view text) {
  const auto literal = [](std::string out, std::string_view from, std::string_view to) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at)) {
      out.replace(at, from.size(), to);
      // Going on after the replacement keeps it from being matched again: "&amp;amp;" becomes
      // "&amp;" and stays so, where a search from the same place would go on to "&".
      at += to.size();
    }
    return out;
  };
  std::string out(text);
  // Breaks come before the general tag pattern, which would drop them without leaving a line. The
  // match is case-sensitive, so "<BR>" is left for that pattern and "b<BR>c" becomes "bc".
  for (const char* line_break : {"<br>", "<br/>", "<br />"}) out = literal(out, line_break, "\n");
  // Nothing has to follow the p, so "<pre>" and "<PARAM" tags open a line too; [^>] also matches
  // line feeds, which lets a tag span lines.
  out = Regex("(?is)<p[^>]*>").replace_all(out, "\n");
  out = Regex("(?is)</p>").replace_all(out, "\n");
  // Takes everything up to the next ">", markup or not: "5 < 6 and 7 > 3" loses "< 6 and 7 >", and
  // the two blanks left merge below to give "5 3". A "<" with no ">" after it stays, and so does
  // "<>", as at least one character must stand between.
  out = Regex("(?is)<[^>]+>").replace_all(out, "");
  // Entities are decoded after the tags are gone, so that a decoded "<b>" survives as text. Their
  // order matters as well: "&amp;" before "&lt;" turns "&amp;lt;" into "<", while "&nbsp;" before
  // "&amp;" leaves "&amp;nbsp;" as "&nbsp;".
  for (const auto& [entity, character] : {std::pair{"&nbsp;", " "}, std::pair{"&amp;", "&"},
                                          std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}}) {
    out = literal(out, entity, character);
  }
  // Has to follow the entities, since "&nbsp;" has become a blank by now and must merge with its
  // neighbours. Line feeds are not in the set, so a blank between two of them keeps them apart:
  // "A\n \nB" stays as it is.
  out = Regex("[ \\t\\x{A0}]+").replace_all(out, " ");
  // "<p>One</p><p>Two</p>" is "\nOne\n\nTwo\n" by now; this merges the middle pair, and the trim
  // removes the outer two.
  out = Regex("\\n{2,}").replace_all(out, "\n");
  return std::string(trim_white_space(out));
}

// Texts made of the pieces the patterns look for, and near misses of them.
TEST(CleanDescription, CleansAsEveryPatternRunOnEveryTextWould) {
  // Fragments such as "<br", "&" and "amp;" can join into whole tags and entities, or just miss,
  // which also puts matches across the borders of pieces.
  const std::string_view pieces[] = {"<p>",
                                     "<P class=x>",
                                     "</p>",
                                     "</P>",
                                     "<",
                                     ">",
                                     "p",
                                     "P",
                                     "/",
                                     "<br>",
                                     "<br/>",
                                     "<br />",
                                     "<br",
                                     "br",
                                     " ",
                                     "  ",
                                     "\t",
                                     "\u00A0",
                                     "\n",
                                     "\n\n",
                                     "\r",
                                     "&amp;",
                                     "&nbsp;",
                                     "&lt;",
                                     "&gt;",
                                     "&",
                                     "amp;",
                                     "x",
                                     "\u3000",
                                     "\u4F5C\u8005",
                                     "\u6F14\u64AD",
                                     "\uFF1A",
                                     ":"};
  // The standard fixes the output of mt19937 for a seed, and taking remainders avoids the
  // library's distributions, whose results may differ. A failing round therefore has the same text
  // on every platform.
  std::mt19937 random(20270102);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // From 0 to 15 pieces, so the empty text comes up too.
    const int length = static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    EXPECT_EQ(clean_description(text), clean_with_every_pattern(text)) << Json(text).dump();
  }
}

// A credit cut at its first separator character as the text's characters, ill-formed bytes and
// all, are read one by one.
std::string cut_character_by_character(std::string_view text) {
  // Trimmed before the cut and again after it: " Liu ; x" becomes "Liu ; x", is cut to "Liu " and
  // ends as "Liu". A separator in first place gives an empty name.
  const std::string_view trimmed = trim_white_space(text);
  for (std::size_t pos = 0; pos < trimmed.size();) {
    // next_code_point moves `pos` past the character it reads, so the place to cut at is kept
    // first. The loop ends only because `pos` moves on for ill-formed bytes as well.
    const std::size_t start = pos;
    const auto c = next_code_point(trimmed, pos);
    if (c && (*c == U',' || *c == U';' || *c == U'\u3002' || *c == U'\uFF0C' || *c == U'\uFF1B'))
      return std::string(trim_white_space(trimmed.substr(0, start)));
  }
  return std::string(trimmed);
}

TEST(CutCreditName, CutsAtTheFirstSeparatorCharacter) {
  // The broken pieces are the leading bytes of separators: U+3002 is E3 80 82, and U+FF0C and
  // U+FF1B start with EF BC. U+3001, E3 80 81, differs from a separator in its last byte alone.
  // Pieces can also join into a character, as "\xE3\x80" and "\x80" do into U+3000, which is white
  // space.
  const std::string_view pieces[] = {",",      ";",        "\u3002", "\uFF0C",   "\uFF1B",
                                     "\u3001", "a",        " ",      "\u3000",   "\u5F20",
                                     "\xE3",   "\xE3\x80", "\x80",   "\xEF\xBC", "\n"};
  std::mt19937 random(20270103);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    // PrintToString can show the ill-formed bytes that these texts hold.
    EXPECT_EQ(cut_credit_name(text), cut_character_by_character(text))
        << testing::PrintToString(text);
  }
}

// The first use of the shared patterns happens on several threads at once.
TEST(RefineDescription, RunsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads share only the constant table and whatever refine_description itself shares, as
    // each check works on its own copy of the record.
    threads.emplace_back([] {
      for (int round = 0; round < 20; ++round) {
        for (const auto& c : cases()) expect_refined(c);
      }
    });
  }
  // Destroying a std::thread that is still joinable ends the process, so each is joined before the
  // vector goes.
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace quillmoor
