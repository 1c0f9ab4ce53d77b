#include "text/gb18030.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "text/utf8.h"

namespace quillmoor {
namespace {

struct Gb18030Range {
  std::uint32_t pointer;
  std::uint32_t code_point;
};

#include "text/gb18030_table.inc"

constexpr char32_t kReplacement = 0xFFFD;

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The standard's "index gb18030 ranges code point".
std::optional<char32_t> ranges_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return std::nullopt;
  if (pointer == 7457) return 0xE7C7;
  const auto next = std::upper_bound(
      std::begin(kGb18030Ranges), std::end(kGb18030Ranges), pointer,
      [](std::uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
  const Gb18030Range& range = *std::prev(next);  // the first range starts at pointer 0
  return range.code_point + (pointer - range.pointer);
}

std::optional<char32_t> two_byte_code_point(unsigned char lead, unsigned char trail) {
  if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0x80, 0xFE)) return std::nullopt;
  const unsigned offset = trail < 0x7F ? 0x40 : 0x41;
  const std::size_t pointer = (lead - 0x81) * 190u + (trail - offset);
  const char32_t code_point = kGb18030Index[pointer];
  if (code_point == 0) return std::nullopt;
  return code_point;
}

}  // namespace

// The standard's decoder works on a byte queue and puts bytes back after an error; here the
// same happens by moving `i` back to the first byte to be read again.
DecodedText decode_gb18030(std::string_view bytes) {
  DecodedText out;
  const auto emit_error = [&] {
    out.malformed = true;
    append_utf8(out.text, kReplacement);
  };
  const std::size_t n = bytes.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < n) {
    const unsigned char first = at(i);
    if (first < 0x80) {
      out.text.push_back(static_cast<char>(first));
      ++i;
      continue;
    }
    if (first == 0x80) {
      append_utf8(out.text, 0x20AC);
      ++i;
      continue;
    }
    if (first == 0xFF) {
      emit_error();
      ++i;
      continue;
    }
    // A sequence cut off by the end of the input is one error.
    if (i + 1 >= n) {
      emit_error();
      break;
    }
    const unsigned char second = at(i + 1);
    if (!in_range(second, 0x30, 0x39)) {
      if (const auto code_point = two_byte_code_point(first, second)) {
        append_utf8(out.text, *code_point);
        i += 2;
      } else {
        emit_error();
        i += second < 0x80 ? 1 : 2;  // an ASCII trail byte is read again
      }
      continue;
    }
    // After an error inside a four-byte sequence, everything after its first byte is read again.
    if (i + 2 >= n) {
      emit_error();
      break;
    }
    const unsigned char third = at(i + 2);
    if (!in_range(third, 0x81, 0xFE)) {
      emit_error();
      ++i;
      continue;
    }
    if (i + 3 >= n) {
      emit_error();
      break;
    }
    const unsigned char fourth = at(i + 3);
    if (!in_range(fourth, 0x30, 0x39)) {
      emit_error();
      ++i;
      continue;
    }
    const std::uint32_t pointer =
        (first - 0x81) * 12600u + (second - 0x30) * 1260u + (third - 0x81) * 10u + (fourth - 0x30);
    if (const auto code_point = ranges_code_point(pointer)) {
      append_utf8(out.text, *code_point);
    } else {
      emit_error();
    }
    i += 4;
  }
  return out;
}

}  // namespace quillmoor
