#include "tags/mpeg/id3v2_read_plan.h"

#include <id3v2frame.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/mpeg/id3v2_walk.h"

namespace quillmoor::tags {
namespace {

// Past a picture's text fields: bytes a reader may sniff for the image's kind.
constexpr std::uint64_t kKeptPictureStart = 4096;
// What is read of a picture frame to find its text fields' end: a glance that holds them in
// all but rare frames, then as far as this.
constexpr std::size_t kGlance = 256;
constexpr std::size_t kLookedAt = 4096;
// What is announced after a picture: the frames and padding after it, and the first audio frames
// after the tag, as far as this.
constexpr std::uint64_t kAfterTag = 16 * 1024;
constexpr std::uint64_t kLargestRest = 128 * 1024;
// Where the picture data starts within the frame's fields, as TagLib's picture frame parses them:
// the encoding, the MIME type (v2.3, v2.4) or the image format (v2.2), the picture type and the
// description. None where they do not end within `fields`.
std::optional<std::size_t> picture_data_start(std::string_view fields, unsigned version) {
  if (fields.size() < 5) return std::nullopt;
  std::size_t at = 1;
  if (version == 2) {
    at += 3;
  } else {
    const std::size_t mime_end = fields.find('\0', at);
    if (mime_end == std::string_view::npos) return std::nullopt;
    at = mime_end + 1;
  }
  if (at + 1 >= fields.size()) return std::nullopt;
  ++at;  // the picture type
  const auto encoding = static_cast<TagLib::String::Type>(static_cast<unsigned char>(fields[0]));
  const TagLib::ByteVector delimiter = TagLib::ID3v2::Frame::textDelimiter(encoding);
  const std::string_view end(delimiter.data(), delimiter.size());
  // TagLib looks for the delimiter at steps of its own length from the description's start.
  for (std::size_t i = at; i + end.size() <= fields.size(); i += end.size()) {
    if (fields.compare(i, end.size(), end) == 0) return i + end.size();
  }
  return std::nullopt;
}

}  // namespace

void skip_id3v2_pictures(ByteSource& bytes, std::uint64_t offset, ReadAhead& reads) {
  const auto header = read_marked_id3v2_header(bytes, offset);
  if (!header) return;
  if (header->unsynchronised || header->extended) return;
  const std::uint64_t tag_end = std::min(header->data_offset() + header->size, bytes.size());
  if (reads.fetched_whole(offset, tag_end)) return;
  std::string fields;  // reused from picture to picture
  walk_id3v2_frames(bytes, *header, tag_end, [&](const Id3v2FrameHead& frame) {
    if (!frame.plain || frame.id != (frame.version == 2 ? "PIC" : "APIC")) return;
    const std::uint64_t fields_offset = frame.offset + frame.header_size;
    // Where the glance finds the end, the longer look finds the same one.
    const auto look = [&](std::size_t length) {
      bytes.read_into(fields_offset,
                      static_cast<std::size_t>(std::min<std::uint64_t>(frame.size, length)),
                      fields);
      return picture_data_start(fields, frame.version);
    };
    auto start = look(kGlance);
    if (!start && frame.size > kGlance) start = look(kLookedAt);
    if (!start) return;
    const std::uint64_t kept = *start + kKeptPictureStart;
    // At once, so that the reads on from here leave it out; the frames after it, up to the first
    // audio after the tag, are then read in one go.
    if (kept < frame.size) {
      reads.skip(fields_offset + kept, frame.size - kept);
      const std::uint64_t rest = fields_offset + frame.size;
      reads.expect(rest, std::min(tag_end + kAfterTag, rest + kLargestRest) - rest);
    }
  });
}

void skip_id3v2_pictures_at_start(ReadStream& stream) {
  skip_id3v2_pictures(stream, 0, stream.reads());
}

}  // namespace quillmoor::tags
