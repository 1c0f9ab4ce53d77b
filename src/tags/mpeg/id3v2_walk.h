// ID3v2 tags walked the way our TagLib's tag parser walks them, for our own looks that must find
// what it finds: the header as TagLib reads it (without looking for the "ID3" mark, which MPEG
// files need and RIFF chunks do not), and the frames of the tag's data in order, up to padding or
// a frame TagLib cannot read, each v2.4 frame's size read as TagLib reads it (as a plain integer,
// as iTunes writes it, where that alone leads to the next frame or ends the frames). Frames of
// size 0 with a frame ID are stepped over, as our TagLib does; a frame whose ID is none, which our
// TagLib steps over, ends the walk, so that its frames end where a tag's bytes stop looking like
// frames (the walk of a tag whose claimed size runs into the audio stops there). Internal to
// src/tags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

inline constexpr std::uint64_t kId3v2HeaderSize = 10;

struct Id3v2Header {
  std::uint64_t offset = 0;
  unsigned version = 0;
  bool unsynchronised = false;
  bool extended = false;
  bool footer = false;
  // False where a size byte is 128 or more: TagLib then takes the size for 0 and reads no flags.
  bool synchsafe = true;
  std::uint64_t size = 0;  // of the tag after its header, as the header gives it

  std::uint64_t data_offset() const { return offset + kId3v2HeaderSize; }
  // What the whole tag claims: header, data and footer.
  std::uint64_t complete() const { return kId3v2HeaderSize + size + (footer ? 10 : 0); }
};

// The header at `offset`; none where the file has fewer than its 10 bytes there.
std::optional<Id3v2Header> read_id3v2_header(ByteSource& file, std::uint64_t offset);
// The same where the header starts with its "ID3" mark; none elsewhere.
std::optional<Id3v2Header> read_marked_id3v2_header(ByteSource& file, std::uint64_t offset);

// A frame's header as TagLib's ID3v2::Frame::Header reads it from the header's bytes alone
// (`head`: 6 bytes for v2.2, 10 for v2.3 and v2.4), without its objects: a v2.4 size before the
// look at iTunes' plain sizes, which needs the bytes after it (walk_id3v2_frames makes it).
struct Id3v2FrameHeader {
  std::string_view id;  // of `head`
  std::uint64_t size = 0;
  bool data_length_indicator = false;
  // Neither compressed, encrypted, unsynchronised, grouped nor with a data length indicator.
  bool plain = true;
};
Id3v2FrameHeader parse_id3v2_frame_header(std::string_view head, unsigned version);

struct Id3v2FrameHead {
  std::uint64_t offset = 0;  // of the frame's header
  std::uint64_t header_size = 0;
  std::uint64_t size = 0;  // of its data
  std::string_view id;     // valid during the visit only
  unsigned version = 0;
  // Neither compressed, encrypted, unsynchronised, grouped nor with a data length indicator.
  bool plain = false;

  std::uint64_t end() const { return offset + header_size + size; }
};

// Shows `visit` (when given) the frames of the tag whose header is `header`, when TagLib reads its
// data as far as `data_end` (the file's end or the tag's claimed end, whichever comes first, or
// where the caller bounds it). Returns where its frames end: the end of the last one, or the start
// of the frame data where none is. A tag unsynchronised as a whole before v2.4 has its frames at
// other places than its bytes: none are shown.
std::uint64_t walk_id3v2_frames(ByteSource& file, const Id3v2Header& header, std::uint64_t data_end,
                                const std::function<void(const Id3v2FrameHead&)>& visit);

}  // namespace quillmoor::tags
