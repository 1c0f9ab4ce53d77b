#include "extract/description.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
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

// Every `from` in `text` replaced by `to`, which is no longer, left to right, in place: the
// bytes still to be searched lie at or after those being written.
void replace_shorter(std::string& text, std::string_view from, std::string_view to) {
  std::size_t hit = text.find(from);
  if (hit == std::string::npos) return;
  char* const bytes = text.data();
  std::size_t written = hit, read = hit;
  for (; hit != std::string::npos; hit = text.find(from, read)) {
    std::memmove(bytes + written, bytes + read, hit - read);
    written += hit - read;
    std::memcpy(bytes + written, to.data(), to.size());
    written += to.size();
    read = hit + from.size();
  }
  std::memmove(bytes + written, bytes + read, text.size() - read);
  text.resize(written + text.size() - read);
}

constexpr std::string_view kCreditSeparators[] = {",", ";", "\u3002", "\uFF0C", "\uFF1B"};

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
  const auto replace = [&](const Regex& pattern, std::string_view replacement) {
    out = pattern.replace_all(out, replacement, utf8);
  };
  // Each pattern runs only where the text holds what it needs to match: every tag starts with
  // "<", and most descriptions are plain text. A replacement never makes such a start where
  // there was none.
  if (contains(out, "<")) {
    for (const std::string_view line_break : {"<br>", "<br/>", "<br />"}) {
      replace_shorter(out, line_break, "\n");
    }
    if (has_tag_start(out, "<")) replace(p.paragraph_opener, "\n");
    if (has_tag_start(out, "</")) replace(p.paragraph_closer, "\n");
    if (contains(out, "<")) replace(p.any_tag, "");
  }
  // After the tags are gone, so that an escaped "<" never starts a tag; "&amp;" goes first.
  if (contains(out, "&")) {
    constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& [entity, character] : kEntities) replace_shorter(out, entity, character);
  }
  // A run of one space becomes itself: only a tab, a no-break space or two spaces change text.
  if (contains(out, "\t") || contains(out, "\u00A0") || contains(out, "  ")) {
    replace(p.blank_run, " ");
  }
  if (contains(out, "\n\n")) replace(p.line_feed_run, "\n");
  const std::string_view trimmed = trim_white_space(out);
  const auto begin = static_cast<std::size_t>(trimmed.data() - out.data());
  out.erase(begin + trimmed.size()).erase(0, begin);
  return out;
}

}  // namespace

std::string clean_description(std::string_view text) {
  return clean(text, is_valid_utf8(text) ? Utf8Check::known_valid : Utf8Check::check);
}

std::string cut_credit_name(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // The separators' UTF-8 forms found as bytes: their first bytes (ASCII or a lead byte) never lie
  // inside another character, so the first found is the first separator, whatever else the text
  // holds.
  std::size_t cut = std::string_view::npos;
  for (const std::string_view separator : kCreditSeparators)
    cut = std::min(cut, trimmed.find(separator));
  return std::string(cut == std::string_view::npos ? trimmed
                                                   : trim_white_space(trimmed.substr(0, cut)));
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
  std::string author = find_credit(p.author, kAuthorLabels, cleaned);
  std::string narrator = find_credit(p.narrator, kNarratorLabels, cleaned);
  const auto artist = metadata.find("artist");
  const std::string artist_before(artist != metadata.end() && artist->is_string()
                                      ? trim_white_space(artist->get_ref<const std::string&>())
                                      : std::string_view());

  *description = std::move(cleaned);
  if (!author.empty()) metadata["album_artist"] = std::move(author);
  if (!narrator.empty()) {
    const bool as_artist = artist_before.empty() || artist_before == narrator;
    if (as_artist) metadata["artist"] = narrator;
    metadata["narrator"] = std::move(narrator);
  }
}

}  // namespace quillmoor
