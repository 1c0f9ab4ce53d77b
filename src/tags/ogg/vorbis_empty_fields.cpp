#include <id3v2header.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_tag.h"

namespace quillmoor {
namespace {

constexpr unsigned kFlacBlockHeaderSize = 4;
constexpr unsigned kFlacCommentBlock = 4;
constexpr int kMaxFlacBlocks = 1024;  // a damaged chain of "not last" blocks still ends

}  // namespace

std::set<std::string> empty_vorbis_fields(tags::ByteSource& source,
                                          const tags::ByteRange& comment) {
  std::set<std::string> empty;
  std::set<std::string> seen;
  tags::walk_vorbis_fields(source, comment, [&](const tags::VorbisField& field) {
    std::optional<std::string> name = tags::vorbis_field_name(source, field);
    if (!name) return true;
    std::transform(name->begin(), name->end(), name->begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Only the first value of a field counts, as only the first is read.
    if (seen.insert(*name).second && name->size() + 1 == field.length) {
      empty.insert(std::move(*name));
    }
    return true;
  });
  return empty;
}

TagLib::ByteVector flac_comment_block(TagLib::File& file) {
  TagLib::offset_t offset = 0;
  file.seek(0);
  const TagLib::ByteVector head = file.readBlock(TagLib::ID3v2::Header::size());
  if (head.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
    offset = TagLib::ID3v2::Header(head).completeTagSize();
  }
  file.seek(offset);
  if (file.readBlock(4) != "fLaC") return {};
  for (int i = 0; i < kMaxFlacBlocks; ++i) {
    const TagLib::ByteVector header = file.readBlock(kFlacBlockHeaderSize);
    if (header.size() != kFlacBlockHeaderSize) return {};
    const unsigned type = static_cast<unsigned char>(header[0]) & 0x7F;
    const unsigned length = header.toUInt(1U, 3U);
    if (type == kFlacCommentBlock) return file.readBlock(length);
    if (static_cast<unsigned char>(header[0]) & 0x80) return {};  // the last block
    file.seek(length, TagLib::File::Current);
  }
  return {};
}

}  // namespace quillmoor
