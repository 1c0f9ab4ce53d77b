#include "tags/mpeg/id3v2_walk.h"

#include <id3v2extendedheader.h>
#include <id3v2header.h>

#include <algorithm>
#include <string>

#include "tags/toolkit/byte_order.h"

namespace quillmoor::tags {
namespace {

// Up to this, a v2.4 frame's synchsafe size is the same read as a plain integer.
constexpr std::uint64_t kLargestPlainSize = 127;

TagLib::ByteVector byte_vector(const std::string& bytes) {
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

bool is_frame_id(std::string_view id) {
  return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// TagLib's SynchData::toUInt: seven bits a byte, unless a byte has its eighth set, where the
// writer is taken to have put a plain integer.
std::uint64_t synchsafe(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) & 0x80) return big_endian(bytes);
    value = value << 7 | (static_cast<unsigned char>(c) & 0x7f);
  }
  return value;
}

// A v2.4 frame's size as our TagLib reads it: synchsafe, but where no frame ID follows a larger
// frame and one follows the size read as a plain integer (as iTunes writes them), that; and for a
// last frame, the plain size where only it ends the frames, at the tag's end or its padding.
// `rest` counts the tag's data from the frame's start.
std::uint64_t v24_frame_size(ByteSource& file, std::uint64_t offset, std::uint64_t rest,
                             std::string_view head, std::uint64_t synchsafe) {
  if (synchsafe <= kLargestPlainSize) return synchsafe;
  const auto frame_id_after = [&](std::uint64_t size) {
    return size + 14 <= rest && is_frame_id(file.read(offset + 10 + size, 4));
  };
  // Four zero bytes after it, or zeros up to the end, where no frame ID can start.
  const auto ends_frames = [&](std::uint64_t size) {
    if (size + 10 > rest) return false;
    const std::string after =
        file.read(offset + 10 + size, std::min<std::uint64_t>(4, rest - 10 - size));
    return std::all_of(after.begin(), after.end(), [](char c) { return c == '\0'; });
  };
  if (frame_id_after(synchsafe)) return synchsafe;
  const std::uint64_t plain = big_endian(head.substr(4, 4));
  if (frame_id_after(plain)) return plain;
  return !ends_frames(synchsafe) && ends_frames(plain) ? plain : synchsafe;
}

}  // namespace

Id3v2FrameHeader parse_id3v2_frame_header(std::string_view head, unsigned version) {
  Id3v2FrameHeader frame;
  if (version <= 2) {
    frame.id = head.substr(0, 3);
    frame.size = big_endian(head.substr(3, 3));
    return frame;
  }
  frame.id = head.substr(0, 4);
  const auto flags = static_cast<unsigned char>(head[9]);
  if (version == 3) {
    frame.size = big_endian(head.substr(4, 4));
    frame.plain = (flags & 0xE0) == 0;  // compression, encryption, grouping
  } else {
    frame.size = synchsafe(head.substr(4, 4));
    frame.data_length_indicator = flags & 0x01;
    // grouping, compression, encryption, unsynchronisation, data length indicator
    frame.plain = (flags & 0x4F) == 0;
  }
  return frame;
}

std::optional<Id3v2Header> read_id3v2_header(ByteSource& file, std::uint64_t offset) {
  const std::string head = file.read(offset, kId3v2HeaderSize);
  if (head.size() != kId3v2HeaderSize) return std::nullopt;
  const TagLib::ID3v2::Header parsed(byte_vector(head));
  Id3v2Header header;
  header.offset = offset;
  header.synchsafe = std::none_of(head.begin() + 6, head.end(),
                                  [](char c) { return static_cast<unsigned char>(c) & 0x80; });
  header.version = header.synchsafe ? parsed.majorVersion() : 0;
  header.unsynchronised = parsed.unsynchronisation();
  header.extended = parsed.extendedHeader();
  header.footer = parsed.footerPresent();
  header.size = parsed.tagSize();
  return header;
}

std::optional<Id3v2Header> read_marked_id3v2_header(ByteSource& file, std::uint64_t offset) {
  if (file.read(offset, 3) != "ID3") return std::nullopt;
  return read_id3v2_header(file, offset);
}

std::uint64_t walk_id3v2_frames(ByteSource& file, const Id3v2Header& header, std::uint64_t data_end,
                                const std::function<void(const Id3v2FrameHead&)>& visit) {
  const std::uint64_t data_offset = header.data_offset();
  const unsigned version = header.version;
  if (version < 2 || version > 4 || data_end <= data_offset) return data_offset;
  if (header.unsynchronised && version < 4) return data_offset;
  const std::uint64_t data_size = data_end - data_offset;
  std::uint64_t at = 0;  // within the data, as TagLib counts
  if (header.extended) {
    TagLib::ID3v2::ExtendedHeader extended;
    extended.setData(byte_vector(file.read(data_offset, 4)));
    if (extended.size() <= data_size) at = extended.size();
  }
  // Up to the footer, a frame header's length short of the end.
  std::uint64_t frames_end = data_size;
  if (header.footer && frames_end >= 10) frames_end -= 10;
  if (frames_end <= kId3v2HeaderSize) return data_offset + at;
  const std::size_t header_size = version == 2 ? 6 : 10;
  std::string frame_head;
  while (at < frames_end - kId3v2HeaderSize) {
    file.read_into(data_offset + at, header_size, frame_head);
    if (frame_head.size() != header_size || frame_head[0] == '\0') break;
    const Id3v2FrameHeader frame = parse_id3v2_frame_header(frame_head, version);
    const std::uint64_t size = version == 4 ? v24_frame_size(file, data_offset + at, data_size - at,
                                                             frame_head, frame.size)
                                            : frame.size;
    const std::string id(frame.id);
    // Our TagLib steps over a frame whose ID is none, but where a claimed size runs past the
    // frames that is no longer a frame: the walk ends there.
    if (!is_frame_id(version == 2 ? id + "0" : id)) break;  // also iTunes' v2.2 IDs in v2.3
    if (size == 0) {                                        // holds nothing: stepped over
      at += header_size;
      continue;
    }
    if (size <= (frame.data_length_indicator ? 4u : 0u) || size > data_size - at) break;
    if (visit) visit(Id3v2FrameHead{data_offset + at, header_size, size, id, version, frame.plain});
    at += header_size + size;
  }
  return data_offset + at;
}

}  // namespace quillmoor::tags
