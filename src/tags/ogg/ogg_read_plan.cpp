#include "tags/ogg/ogg_read_plan.h"

#include <string>
#include <string_view>
#include <vector>

#include "tags/ogg/ogg_pages.h"
#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_picture_field.h"
#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {
namespace {

// What the first read holds of the comment packet, which starts within the first few KiB.
constexpr std::size_t kLooked = 32 * 1024;
// A page carries at most 255 segments of 255 bytes behind its 27-byte header and the table.
constexpr std::uint64_t kPageData = 255 * 255;
constexpr std::uint64_t kPageHeader = 27 + 255;
// Comments after the one that runs past the bytes looked at are short ones, as taggers write.
constexpr std::uint64_t kSlack = 8 * 1024;

// The packet's length from its length fields: the vendor string, then each comment's; where a
// comment runs past `start`, it and some slack.
std::uint64_t comment_packet_length(std::string_view start, std::size_t prefix) {
  std::uint64_t at = prefix;
  const auto field = [&](std::uint64_t offset) -> std::optional<std::uint64_t> {
    if (offset + 4 > start.size()) return std::nullopt;
    return little_endian(start.substr(offset, 4));
  };
  const auto vendor = field(at);
  if (!vendor) return 0;
  at += 4 + *vendor;
  const auto count = field(at);
  if (!count) return 0;
  at += 4;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto length = field(at);
    if (!length) return at + kSlack;
    at += 4 + *length;
    if (at > start.size()) return at + kSlack;
  }
  return at + 1;  // Vorbis' framing bit
}

// One walk of the `comment` bytes of `packet` for its empty fields and, with `skip_pictures`, its
// pictures with their names hidden from TagLib; no pictures where a picture field is one the walk
// cannot list as TagLib would.
VorbisCommentWalk walk_comment(OggPacket& packet, const ByteRange& comment, bool skip_pictures,
                               ReadAhead& reads) {
  EmptyVorbisFields empty;
  std::vector<PictureHead> pictures;
  std::vector<ByteRange> names;  // in the packet
  bool listed = skip_pictures;
  VorbisCommentWalk walked;
  walked.fields_wrap = walk_vorbis_fields(packet, comment, [&](const VorbisField& field) {
    auto name = vorbis_field_name(packet, field);
    if (!name) return true;
    if (listed) {
      // TagLib's text of the name ends at a zero byte.
      const std::string_view key = std::string_view(*name).substr(0, name->find('\0'));
      if (equals_ignoring_ascii_case(key, kPictureField)) {
        auto picture = undecoded_picture(packet, field, name->size());
        listed = picture.has_value();
        if (listed) {
          pictures.push_back(std::move(*picture));
          names.push_back({field.offset, name->size()});
        }
      } else {
        listed = !equals_ignoring_ascii_case(key, kCoverArtField);
      }
    }
    empty.add(std::move(*name), field);
    return true;
  }) == VorbisFieldsEnd::wraps;
  walked.empty_fields = std::move(empty).take();
  if (!listed) return walked;
  for (const ByteRange& name : names) {
    for (const ByteRange& bytes : packet.file_ranges(name.offset, name.length)) {
      reads.skip(bytes.offset, bytes.length);
    }
  }
  walked.undecoded = std::move(pictures);
  return walked;
}

}  // namespace

VorbisCommentWalk plan_ogg_comment_reads(ReadStream& stream, std::size_t prefix,
                                         bool skip_pictures) {
  ByteSource& bytes = stream;
  // The packet first: its search for the first page is then the first read, and sizes the head.
  OggPacket packet(bytes, 1);
  const std::string start = packet.read(0, kLooked);
  const std::uint64_t length = comment_packet_length(start, prefix);
  const auto first = ogg_page(bytes, 0);
  if (first && length > kLooked) {
    const std::uint64_t pages = length / kPageData + 1;
    stream.reads().expect(first->offset + first->size, length + pages * kPageHeader);
  }
  if (!packet.found()) return {};  // TagLib reads no fields
  return walk_comment(packet, ogg_comment_range(packet, prefix), skip_pictures, stream.reads());
}

}  // namespace quillmoor::tags
