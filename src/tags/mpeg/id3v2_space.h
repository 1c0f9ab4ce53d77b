// How much of what holds it an ID3v2 tag takes. A tag's header claims its size, and TagLib keeps
// that claim as the tag's space when it saves it; a claim past what holds the tag is damage, so the
// space a tag takes is bounded: by its chunk in WAV and AIFF, which holds nothing else, and by the
// file at the start of MPEG, ADTS and FLAC files, where the audio follows it: there a tag that
// claims more than the file takes its frames and the zero bytes after them, and what comes after
// those (the audio its claim hides) is not its. Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>

#include "tags/mpeg/id3v2_walk.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

struct Id3v2Space {
  Id3v2Header header;
  std::uint64_t held = 0;  // bytes from the header's start that are the tag's

  std::uint64_t end() const { return header.offset + held; }
  // The claim passes what holds the tag: the tag is read as far as it holds, and not kept at
  // the size it claims.
  bool cut() const { return header.complete() > held; }
};

// The tag at `offset` in a chunk whose data ends at `chunk_end`; none where the chunk is too short
// for the header.
std::optional<Id3v2Space> id3v2_space_in_chunk(ByteSource& file, std::uint64_t offset,
                                               std::uint64_t chunk_end);
// The tag that starts a file whose audio follows it, where the file starts with one.
std::optional<Id3v2Space> id3v2_space_at_start(ByteSource& file);

// Rewrites the size in the header, through the (writable) stream, to what the tag holds, so that
// TagLib reads it no further.
void write_held_size(TagLib::IOStream& stream, const Id3v2Space& space);

// The zero bytes that end the tag's data after its frames: its padding.
std::uint64_t id3v2_padding(ByteSource& file, const Id3v2Space& space);

}  // namespace quillmoor::tags
