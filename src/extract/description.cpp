#include "extract/description.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "text/regex.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace quillmoor {
namespace {

// A label, a full-width or ASCII colon with optional white space around it, then the rest of
// the line. "\s" here must be Unicode White_Space, hence kWhiteSpaceClass.
std::string credit_pattern(std::string_view labels) {
  const std::string space(kWhiteSpaceClass);
  return "(?im)(?:" + std::string(labels) + ")" + space + "*[：:]" + space + "*([^\\n]+)";
}

constexpr std::string_view kAuthorLabels[] = {"作者", "原著", "作家"};
constexpr std::string_view kNarratorLabels[] = {"主播", "演播", "播讲", "朗读"};

template <std::size_t N>
std::string alternatives(const std::string_view (&labels)[N]) {
  std::string out;
  for (const std::string_view label : labels) {
    if (!out.empty()) out += '|';
    out += label;
  }
  return out;
}

struct Patterns {
  Regex paragraph_opener{"(?is)<p[^>]*>"};
  Regex paragraph_closer{"(?is)</p>"};
  Regex any_tag{"(?is)<[^>]+>"};
  Regex blank_run{"[ \\t\\x{A0}]+"};
  Regex line_feed_run{"\\n{2,}"};
  Regex author{credit_pattern(alternatives(kAuthorLabels))};
  Regex narrator{credit_pattern(alternatives(kNarratorLabels))};
};

// Compiled on first use (thread-safe initialisation) and only read afterwards.
const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

void replace_literal(std::string& text, std::string_view from, std::string_view to) {
  std::size_t hit = text.find(from);
  if (hit == std::string::npos) return;
  std::string out;
  std::size_t pos = 0;
  for (; hit != std::string::npos; hit = text.find(from, pos)) {
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

bool is_credit_separator(char32_t c) {
  return c == U',' || c == U';' || c == U'\u3002' || c == U'\uFF0C' || c == U'\uFF1B';
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Whether `text` holds `opening` followed by "p" or "P": where the paragraph patterns can match.
bool has_tag_start(std::string_view text, std::string_view opening) {
  for (std::size_t at = text.find(opening); at != std::string_view::npos;
       at = text.find(opening, at + 1)) {
    const std::size_t letter = at + opening.size();
    if (letter < text.size() && (text[letter] == 'p' || text[letter] == 'P')) return true;
  }
  return false;
}

// The tidied first credit that `pattern` finds in `text` (UTF-8) where one of its `labels` is;
// empty when there is none. Every credit has a label and a colon, so text without them is not
// searched.
template <std::size_t N>
std::string find_credit(const Regex& pattern, const std::string_view (&labels)[N],
                        std::string_view text) {
  if (!std::any_of(std::begin(labels), std::end(labels),
                   [&](std::string_view label) { return contains(text, label); })) {
    return {};
  }
  const auto match = pattern.find(text, 0, Utf8Check::known_valid);
  if (!match || !match->groups[1]) return {};
  const Span name = *match->groups[1];
  return cut_credit_name(text.substr(name.begin, name.end - name.begin));
}

// clean_description of `text`, which `utf8` says whether to check for UTF-8 (checked once, not
// by every pattern: the replacements keep text UTF-8).
std::string clean(std::string_view text, Utf8Check utf8) {
  const Patterns& p = patterns();
  std::string out(text);
  // Each pattern runs only where the text holds what it needs to match: every tag starts with
  // "<", and most descriptions are plain text. A replacement never makes such a start where
  // there was none.
  if (contains(out, "<")) {
    for (const std::string_view line_break : {"<br>", "<br/>", "<br />"}) {
      replace_literal(out, line_break, "\n");
    }
    if (has_tag_start(out, "<")) out = p.paragraph_opener.replace_all(out, "\n", utf8);
    if (has_tag_start(out, "</")) out = p.paragraph_closer.replace_all(out, "\n", utf8);
    if (contains(out, "<")) out = p.any_tag.replace_all(out, "", utf8);
  }
  // After the tags are gone, so that an escaped "<" never starts a tag; "&amp;" goes first.
  constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
  for (const auto& [entity, character] : kEntities) replace_literal(out, entity, character);
  // A run of one space becomes itself: only a tab, a no-break space or two spaces change text.
  if (contains(out, "\t") || contains(out, "\u00A0") || contains(out, "  ")) {
    out = p.blank_run.replace_all(out, " ", utf8);
  }
  if (contains(out, "\n\n")) out = p.line_feed_run.replace_all(out, "\n", utf8);
  return std::string(trim_white_space(out));
}

}  // namespace

std::string clean_description(std::string_view text) {
  return clean(text, is_valid_utf8(text) ? Utf8Check::known_valid : Utf8Check::check);
}

std::string cut_credit_name(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    const std::size_t start = pos;
    const auto c = next_code_point(trimmed, pos);
    if (c && is_credit_separator(*c))
      return std::string(trim_white_space(trimmed.substr(0, start)));
  }
  return std::string(trimmed);
}

void refine_description(Json& metadata) {
  const auto description = metadata.find("description");
  if (description == metadata.end() || !description->is_string()) return;
  const auto& text = description->get_ref<const std::string&>();
  // The patterns cannot match text that is not UTF-8; such a description is kept as it is.
  if (!is_valid_utf8(text) || trim_white_space(text).empty()) return;
  std::string cleaned = clean(text, Utf8Check::known_valid);
  if (cleaned.empty()) return;

  const Patterns& p = patterns();
  const std::string author = find_credit(p.author, kAuthorLabels, cleaned);
  const std::string narrator = find_credit(p.narrator, kNarratorLabels, cleaned);
  const auto artist = metadata.find("artist");
  const std::string artist_before(artist != metadata.end() && artist->is_string()
                                      ? trim_white_space(artist->get_ref<const std::string&>())
                                      : std::string_view());

  *description = std::move(cleaned);
  if (!author.empty()) metadata["album_artist"] = author;
  if (!narrator.empty()) {
    metadata["narrator"] = narrator;
    if (artist_before.empty() || artist_before == narrator) metadata["artist"] = narrator;
  }
}

}  // namespace quillmoor
