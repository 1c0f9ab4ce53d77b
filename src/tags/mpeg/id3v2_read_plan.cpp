#include "tags/mpeg/id3v2_read_plan.h"

#include <id3v2frame.h>
#include <id3v2header.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/toolkit/byte_order.h"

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
// TagLib's v2.4 reader takes a larger frame's size for a plain integer where no frame ID follows.
constexpr std::uint64_t kLargestUndoubtedSize = 127;

TagLib::ByteVector byte_vector(const std::string& bytes) {
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

bool is_frame_id(std::string_view id) {
  return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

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

// TagLib's SynchData::toUInt: seven bits a byte, unless a byte has its eighth set, where the
// writer is taken to have put a plain integer.
std::uint32_t synchsafe(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) & 0x80) return static_cast<std::uint32_t>(big_endian(bytes));
    value = value << 7 | (static_cast<unsigned char>(c) & 0x7f);
  }
  return value;
}

}  // namespace

Id3v2FrameHead id3v2_frame_head(std::string_view head, unsigned version) {
  Id3v2FrameHead frame;
  if (version == 2) {
    frame.id = head.substr(0, 3);
    frame.size = static_cast<std::uint32_t>(big_endian(head.substr(3, 3)));
    return frame;
  }
  frame.id = head.substr(0, 4);
  const auto flags = static_cast<unsigned char>(head[9]);
  if (version == 3) {
    frame.size = static_cast<std::uint32_t>(big_endian(head.substr(4, 4)));
    frame.plain = (flags & 0xE0) == 0;  // compression, encryption, grouping
  } else {
    // Past the header there is nothing here for TagLib's look at iTunes' plain sizes to find.
    frame.size = synchsafe(head.substr(4, 4));
    frame.plain = (flags & 0x4F) == 0;  // grouping, compression, encryption, unsynchronisation,
                                        // data length indicator
  }
  return frame;
}

void skip_id3v2_pictures(ByteSource& bytes, std::uint64_t offset, ReadAhead& reads) {
  const std::string head = bytes.read(offset, TagLib::ID3v2::Header::size());
  if (head.size() != TagLib::ID3v2::Header::size() || head.compare(0, 3, "ID3") != 0) return;
  const TagLib::ID3v2::Header header(byte_vector(head));
  const unsigned version = header.majorVersion();
  if (version < 2 || version > 4 || header.unsynchronisation() || header.extendedHeader()) return;
  // The frames as TagLib's parser walks the tag's data: up to its footer, a frame header's length
  // short of the end, up to padding or a frame it cannot read.
  const std::uint64_t data_offset = offset + head.size();
  if (data_offset >= bytes.size()) return;
  const std::uint64_t data_size =
      std::min<std::uint64_t>(header.tagSize(), bytes.size() - data_offset);
  std::uint64_t frames_end = data_size;
  if (header.footerPresent() && frames_end >= 10) frames_end -= 10;
  if (frames_end <= 10) return;
  const std::size_t header_size = version == 2 ? 6 : 10;
  std::string fields;  // reused from picture to picture
  for (std::uint64_t at = 0; at < frames_end - 10;) {
    const std::string frame_head = bytes.read(data_offset + at, header_size);
    if (frame_head.size() != header_size || frame_head[0] == '\0') break;
    const Id3v2FrameHead frame = id3v2_frame_head(frame_head, version);
    const std::uint64_t size = frame.size;
    const std::string id(frame.id);
    if (size == 0 || size > data_size - at) break;
    if (!is_frame_id(version == 2 ? id + "0" : id)) break;  // also iTunes' v2.2 IDs in v2.3
    if (frame.plain && id == (version == 2 ? "PIC" : "APIC")) {
      const std::uint64_t fields_offset = data_offset + at + header_size;
      // Where the glance finds the end, the longer look finds the same one.
      const auto look = [&](std::size_t length) {
        bytes.read_into(fields_offset,
                        static_cast<std::size_t>(std::min<std::uint64_t>(size, length)), fields);
        return picture_data_start(fields, version);
      };
      auto start = look(kGlance);
      if (!start && size > kGlance) start = look(kLookedAt);
      if (start) {
        const std::uint64_t kept = *start + kKeptPictureStart;
        // At once, so that the reads on from here leave it out; the frames after it, up to the
        // first audio after the tag, are then read in one go.
        if (kept < size) {
          reads.skip(fields_offset + kept, size - kept);
          const std::uint64_t rest = fields_offset + size;
          const std::uint64_t tag_end = data_offset + data_size;
          reads.expect(rest, std::min(tag_end + kAfterTag, rest + kLargestRest) - rest);
        }
      }
    }
    const std::uint64_t next = at + header_size + size;
    // Where no frame ID follows a larger v2.4 frame, TagLib may take its size for a plain integer,
    // which is never less: the frame keeps its start and what was marked in it, but where the
    // frames after it lie is in doubt, so the walk ends.
    if (version == 4 && size > kLargestUndoubtedSize &&
        !is_frame_id(next + 4 <= data_size ? bytes.read(data_offset + next, 4) : std::string())) {
      break;
    }
    at = next;
  }
}

void skip_id3v2_pictures_at_start(ReadStream& stream) {
  skip_id3v2_pictures(stream, 0, stream.reads());
}

}  // namespace quillmoor::tags
