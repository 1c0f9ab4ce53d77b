#include "tags/mpeg/id3v2_walk.h"

#include <id3v2extendedheader.h>
#include <id3v2frame.h>
#include <id3v2header.h>

#include <algorithm>
#include <string>

namespace quillmoor::tags {
namespace {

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

}  // namespace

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
  std::uint64_t surely_read = at;
  std::string frame_head;
  while (at < frames_end - kId3v2HeaderSize) {
    file.read_into(data_offset + at, header_size, frame_head);
    if (frame_head.size() != header_size || frame_head[0] == '\0') break;
    const TagLib::ID3v2::Frame::Header frame(byte_vector(frame_head), version);
    const std::uint64_t size = frame.frameSize();
    const TagLib::ByteVector id_bytes = frame.frameID();  // const: its data() makes no copy
    const std::string id(id_bytes.data(), id_bytes.size());
    if (!is_frame_id(version == 2 ? id + "0" : id)) break;  // also iTunes' v2.2 IDs in v2.3
    if (size == 0) {                                        // holds nothing: stepped over
      at += header_size;
      surely_read = at;
      continue;
    }
    if (size <= (frame.dataLengthIndicator() ? 4u : 0u) || size > data_size - at) break;
    const bool plain = !frame.compression() && !frame.encryption() && !frame.unsynchronisation() &&
                       !frame.dataLengthIndicator() && !frame.groupingIdentity();
    if (visit) visit(Id3v2FrameHead{data_offset + at, header_size, size, id, version, plain});
    const std::uint64_t next = at + header_size + size;
    // Where no frame ID follows a larger v2.4 frame, TagLib may take its size for a plain integer:
    // the frame keeps its start, but where it ends is in doubt, so the walk ends before it.
    if (version == 4 && size > kLargestUndoubtedSize &&
        !is_frame_id(next + 4 <= data_size ? file.read(data_offset + next, 4) : std::string())) {
      break;
    }
    at = next;
    surely_read = at;
  }
  return data_offset + surely_read;
}

}  // namespace quillmoor::tags
