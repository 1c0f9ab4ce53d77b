#include "tags/ogg/vorbis_picture_field.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tags/toolkit/flac_picture.h"

namespace quillmoor::tags {
namespace {

// Kept for the picture's fields and the image's first bytes: 6 KiB. The fields are decoded from
// the first bytes alone unless they run on.
constexpr std::size_t kDecodedBase64 = 8 * 1024;
constexpr std::size_t kFieldsBase64 = 256;
constexpr std::size_t kCheckedAtOnce = 64 * 1024;

bool in_alphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Sixteen bytes at a time (GCC's and Clang's vector extension): a cover's base64 is a megabyte.
using Block = unsigned char __attribute__((vector_size(16)));

bool all_in_alphabet(std::string_view bytes) {
  Block outside{};
  std::size_t at = 0;
  for (; at + sizeof(Block) <= bytes.size(); at += sizeof(Block)) {
    Block c;
    std::memcpy(&c, bytes.data() + at, sizeof c);
    outside |= reinterpret_cast<Block>(
        ~((c - 'A' < 26) | (c - 'a' < 26) | (c - '0' < 10) | (c == '+') | (c == '/')));
  }
  for (std::size_t lane = 0; lane < sizeof(Block); ++lane) {
    if (outside[lane]) return false;
  }
  for (; at < bytes.size(); ++at) {
    if (!in_alphabet(static_cast<unsigned char>(bytes[at]))) return false;
  }
  return true;
}

// What TagLib's ByteVector::fromBase64 decodes `length` bytes ending in `last` to, where all the
// others are in the alphabet; none where it gives nothing. It stops at a byte outside the
// alphabet or at a "=" in the third or fourth place of four, and gives nothing unless that ends
// the input; after a "=" in the third place it looks at no fourth.
std::optional<std::uint64_t> decoded_size(std::uint64_t length, std::string_view last) {
  if (length < 4 || length % 4 != 0 || last.size() != 4) return std::nullopt;
  const auto at = [&](int i) { return static_cast<unsigned char>(last[i]); };
  if (!in_alphabet(at(0)) || !in_alphabet(at(1))) return std::nullopt;
  const std::uint64_t whole = length / 4 * 3;
  if (at(2) == '=') return whole - 2;
  if (!in_alphabet(at(2))) return std::nullopt;
  if (at(3) == '=') return whole - 1;
  if (!in_alphabet(at(3))) return std::nullopt;
  return whole;
}

TagLib::String utf8(std::string_view bytes, const ByteRange& range) {
  return TagLib::String(
      TagLib::ByteVector(bytes.data() + range.offset, static_cast<unsigned int>(range.length)),
      TagLib::String::UTF8);
}

}  // namespace

std::optional<PictureHead> undecoded_picture(ByteSource& comment, const VorbisField& field,
                                             std::size_t name_length) {
  if (field.length < name_length + 1) return std::nullopt;
  const std::uint64_t begin = field.offset + name_length + 1;  // past the "="
  const std::uint64_t length = field.length - name_length - 1;
  if (length < 4) return std::nullopt;
  std::string scratch;
  const auto size = decoded_size(length, comment.look(begin + length - 4, 4, scratch));
  if (!size) return std::nullopt;
  for (std::uint64_t at = 0; at < length - 4; at += kCheckedAtOnce) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCheckedAtOnce, length - 4 - at));
    const std::string_view bytes = comment.look(begin + at, count, scratch);
    if (bytes.size() != count || !all_in_alphabet(bytes)) return std::nullopt;
  }
  PictureHead head;
  head.encoded = comment.read(
      begin, static_cast<std::size_t>(std::min<std::uint64_t>(length, kDecodedBase64)));
  // Where a shorter start holds the fields, the longer one gives the same layout.
  for (const std::size_t decoded_length : {kFieldsBase64, kDecodedBase64}) {
    const std::size_t n = std::min(head.encoded.size(), decoded_length);
    const TagLib::ByteVector decoded = TagLib::ByteVector::fromBase64(
        TagLib::ByteVector(head.encoded.data(), static_cast<unsigned int>(n)));
    const std::string_view start(decoded.data(), decoded.size());
    const auto layout = flac_picture_layout(start, *size);
    if (!layout) {
      if (n < head.encoded.size()) continue;
      return std::nullopt;
    }
    TagLib::FLAC::Picture fields;
    fields.setType(static_cast<TagLib::FLAC::Picture::Type>(layout->type));
    fields.setMimeType(utf8(start, layout->mime));
    fields.setDescription(utf8(start, layout->description));
    head.picture = to_picture(fields);
    head.size = static_cast<std::size_t>(layout->data.length);
    head.image_offset = static_cast<std::size_t>(layout->data.offset);
    return head;
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
