/*
 * Steps through the length-prefixed fields of a Vorbis comment and hands the place of each to a
 * visitor, which can then ask for the field's name. The walk looks at the lengths alone, so a long
 * value is passed over rather than read. A visitor may already have seen fields when the walk ends
 * in a cut or a wrap.
 */
#include "tags/ogg/vorbis_fields.h"

#include <algorithm>

namespace quillmoor::tags {
namespace {

// Where a name is looked for at a time: names are short, and a field may be a picture's megabyte.
constexpr std::size_t kNameLook = 256;

}  // namespace

VorbisFieldsEnd walk_vorbis_fields(ByteSource& source, const ByteRange& comment,
                                   const std::function<bool(const VorbisField&)>& visit) {
  // An empty comment, or one too long for 32-bit positions, counts as whole though no field is
  // visited.
  if (comment.length == 0 || comment.length > UINT32_MAX) return VorbisFieldsEnd::whole;
  const auto size = static_cast<std::uint32_t>(comment.length);
  std::string scratch;
  // TagLib's toUInt: as many bytes as there are, none past the end.
  const auto number = [&](std::uint32_t at) -> std::uint32_t {
    if (at >= size) return 0;
    return static_cast<std::uint32_t>(little_endian(
        source.look(comment.offset + at, std::min<std::uint32_t>(4, size - at), scratch)));
  };
  std::uint32_t at = 4 + number(0);  // past the vendor string
  if (at > size || size - at < 4) return VorbisFieldsEnd::cut;
  const std::uint32_t count = number(at);
  at += 4;
  // Each field needs at least its 4-byte length, after 8 bytes for the vendor length and the
  // count: 28 bytes hold at most 5.
  if (count > (size - 8) / 4) return VorbisFieldsEnd::cut;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = number(at);
    at += 4;
    const std::uint32_t offset = std::min(at, size);
    // Tested before the sum, which would wrap: at position 16 a length of 0xFFFFFFF0 would lead
    // back to 0.
    if (length > UINT32_MAX - at) return VorbisFieldsEnd::wraps;
    at += length;
    if (at > size) return VorbisFieldsEnd::cut;
    if (!visit({comment.offset + offset, std::min(length, size - offset)})) break;
  }
  return VorbisFieldsEnd::whole;
}

std::optional<std::string> vorbis_field_name(ByteSource& comment, const VorbisField& field) {
  std::string name;
  std::string scratch;
  for (std::uint64_t at = 0; at < field.length;) {
    const std::string_view bytes = comment.look(
        field.offset + at,
        static_cast<std::size_t>(std::min<std::uint64_t>(kNameLook, field.length - at)), scratch);
    if (bytes.empty()) break;
    const std::size_t equals = bytes.find('=');
    name.append(bytes.substr(0, equals));
    if (equals != std::string::npos) {
      // A field that opens with "=" has no name and is treated like one without "=".
      if (name.empty()) break;
      return name;
    }
    at += bytes.size();
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
