/*
 * Finds the fields of a Vorbis comment whose first value is empty by parsing the raw bytes, since
 * TagLib's comment cannot hold an empty value. For FLAC, the bytes come from walking the metadata
 * blocks up to the comment block. Damaged input ends the parsing early, and the names found until
 * then are kept.
 */
#include <id3v2header.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

constexpr unsigned kFlacBlockHeaderSize = 4;
constexpr unsigned kFlacCommentBlock = 4;
constexpr int kMaxFlacBlocks = 1024;  // a damaged chain of "not last" blocks still ends

// A little-endian 32-bit count or length at `*at`, moving past it; none past the end.
std::optional<unsigned> read_le32(const TagLib::ByteVector& data, unsigned& at) {
  // The size is tested first so that the subtraction cannot wrap.
  if (data.size() < 4 || at > data.size() - 4) return std::nullopt;
  const unsigned value = data.toUInt(at, false);
  at += 4;
  return value;
}

}  // namespace

std::set<std::string> empty_vorbis_fields(const TagLib::ByteVector& comment) {
  std::set<std::string> empty;
  std::set<std::string> seen;
  unsigned at = 0;
  const auto vendor = read_le32(comment, at);
  // Compared with the bytes left, because `at` plus a length near the 32-bit limit could wrap and
  // pass.
  if (!vendor || *vendor > comment.size() - at) return empty;
  at += *vendor;
  const auto count = read_le32(comment, at);
  // A count larger than the fields present does no harm to the result: the loop stops at the first
  // length that cannot be read.
  for (unsigned i = 0; count && i < *count; ++i) {
    const auto length = read_le32(comment, at);
    if (!length || *length > comment.size() - at) break;
    const std::string field(comment.data() + at, *length);
    at += *length;
    // In "TITLE=" the sign is at 5 and the size is 6, so the value is empty. A later "title=x"
    // does not change that, as names are compared in upper case.
    const std::size_t equals = field.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string name = field.substr(0, equals);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Only the first value of a field counts, as only the first is read.
    if (seen.insert(name).second && equals + 1 == field.size()) empty.insert(std::move(name));
  }
  return empty;
}

TagLib::ByteVector flac_comment_block(TagLib::File& file) {
  TagLib::offset_t offset = 0;
  file.seek(0);
  const TagLib::ByteVector head = file.readBlock(TagLib::ID3v2::Header::size());
  if (head.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
    // An ID3v2 tag may stand before the FLAC mark, and its complete size covers its header too.
    offset = TagLib::ID3v2::Header(head).completeTagSize();
  }
  file.seek(offset);
  if (file.readBlock(4) != "fLaC") return {};
  for (int i = 0; i < kMaxFlacBlocks; ++i) {
    const TagLib::ByteVector header = file.readBlock(kFlacBlockHeaderSize);
    if (header.size() != kFlacBlockHeaderSize) return {};
    const unsigned type = static_cast<unsigned char>(header[0]) & 0x7F;
    // The length is big-endian, unlike those inside the comment: bytes 0, 1, 2 give 258.
    const unsigned length = header.toUInt(1U, 3U);
    // Tested before the last-block flag, so that a comment in the last block is still found.
    if (type == kFlacCommentBlock) return file.readBlock(length);
    if (static_cast<unsigned char>(header[0]) & 0x80) return {};  // the last block
    file.seek(length, TagLib::File::Current);
  }
  return {};
}

}  // namespace quillmoor
