#include "tags/mpeg/genre_names.h"

#include <id3v1genres.h>

#include <charconv>
#include <optional>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// The name of one reference: an ID3v1 genre number, or a keyword of ID3v2.
std::optional<std::string> referenced_name(std::string_view reference) {
  if (reference == "RX") return "Remix";
  if (reference == "CR") return "Cover";
  unsigned number = 0;
  const char* end = reference.data() + reference.size();
  const auto [stop, error] = std::from_chars(reference.data(), end, number);
  if (reference.empty() || error != std::errc() || stop != end || number > 255) return std::nullopt;
  const TagLib::String name = TagLib::ID3v1::genre(static_cast<int>(number));
  if (name.isEmpty()) return std::nullopt;  // outside the list
  return utf8_text(name);
}

}  // namespace

std::string resolve_genre(std::string_view stored) {
  if (auto name = referenced_name(stored)) return *name;
  // ID3v2.3 form: one or more "(reference)", then an optional refinement of them.
  std::optional<std::string> first;
  std::string_view rest = stored;
  while (rest.size() > 1 && rest.front() == '(') {
    const auto close = rest.find(')');
    if (close == std::string_view::npos) break;
    auto name = referenced_name(rest.substr(1, close - 1));
    if (!name) break;
    if (!first) first = std::move(name);
    rest.remove_prefix(close + 1);
  }
  if (!first) return std::string(stored);
  return rest.empty() ? *first : std::string(rest);
}

}  // namespace quillmoor
