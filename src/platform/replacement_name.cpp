#include "platform/replacement_name.h"

#include <algorithm>
#include <cstdint>

#include "platform/fnv1a.h"

namespace quillmoor {
namespace {

// Keeps the whole name within the 255 bytes (or UTF-16 units) a folder entry may have.
constexpr std::size_t kMaxBookNameBytes = 200;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// How many bytes of the book's name the names keep.
std::size_t kept_bytes(std::string_view book_name) {
  std::size_t cut = std::min(book_name.size(), kMaxBookNameBytes);
  // A character cut in half would leave a name the system cannot take as UTF-16.
  while (cut > 0 && cut < book_name.size() && is_continuation_byte(book_name[cut])) --cut;
  return cut;
}

}  // namespace

std::string replacement_prefix(std::string_view book_name) {
  constexpr std::string_view kMark = ".quillmoor-";
  const std::size_t kept = kept_bytes(book_name);
  std::string prefix;
  prefix.reserve(1 + kept + kMark.size() + 24);  // room for what journal_name() adds
  prefix.append(".").append(book_name.substr(0, kept)).append(kMark);
  return prefix;
}

bool is_replacement_name(std::string_view entry, std::string_view book_name) {
  const std::string prefix = replacement_prefix(book_name);
  if (entry.size() != prefix.size() + kReplacementTagLength) return false;
  if (entry.substr(0, prefix.size()) != prefix) return false;
  const std::string_view tag = entry.substr(prefix.size());
  return std::all_of(tag.begin(), tag.end(), is_letter_or_digit);
}

std::string journal_name(std::string_view book_name) {
  std::string name = replacement_prefix(book_name);
  // A live save holds one journal per name, and a journal found for another file is removed: two
  // long names cut alike must not share one.
  if (kept_bytes(book_name) < book_name.size()) {
    constexpr char kHex[] = "0123456789abcdef";
    for (std::uint64_t hash = fnv1a(book_name), i = 0; i < 16; ++i, hash >>= 4)
      name.push_back(kHex[hash & 15]);
    name.push_back('.');
  }
  return name.append("journal");
}

}  // namespace quillmoor
