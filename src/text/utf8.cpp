/*
 * Finds ASCII runs, checks, decodes and encodes UTF-8, keeping no state between calls. One scan
 * serves both tests: is_ascii asks whether it reaches the end, and is_valid_utf8 uses it to jump
 * to the next non-ASCII byte, where next_code_point judges the sequence. The rules of
 * well-formedness live in that decoder; append_utf8 checks nothing.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace quillmoor {

namespace {

// Where the run of ASCII bytes from `pos` on ends. ASCII is most of any text here, so eight bytes
// are looked at a time, without a call per byte.
std::size_t skip_ascii(std::string_view text, std::size_t pos) {
  std::uint64_t eight;
  while (text.size() - pos >= sizeof eight) {
    std::memcpy(&eight, text.data() + pos, sizeof eight);
    // The mask tests the top bit of all eight bytes at once, so byte order plays no part; the loop
    // below then finds the exact byte.
    if ((eight & 0x8080808080808080u) != 0) break;
    pos += sizeof eight;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

bool is_ascii(std::string_view text) { return skip_ascii(text, 0) == text.size(); }

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = skip_ascii(text, 0); pos < text.size(); pos = skip_ascii(text, pos)) {
    if (!next_code_point(text, pos)) return false;
  }
  return true;
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Moving on by one byte before any check leaves `pos` right for every failing return; only
  // success sets it again.
  const std::size_t start = pos++;
  const unsigned char lead = byte(start);
  if (lead < 0x80) return lead;
  int trail;
  char32_t code_point;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the first trail byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    code_point = lead & 0x0F;
    // After E0 a lower trail byte would be an overlong form; after ED a higher one would be a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos < static_cast<std::size_t>(trail)) return std::nullopt;
  for (int i = 0; i < trail; ++i) {
    const unsigned char b = byte(start + 1 + i);
    if (i == 0 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return std::nullopt;
    // E2 82 AC goes 0x2, 0x82, 0x20AC: six bits join per trail byte.
    code_point = (code_point << 6) | (b & 0x3F);
  }
  pos = start + 1 + trail;
  return code_point;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

}  // namespace quillmoor
