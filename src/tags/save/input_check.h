// Files that would make TagLib 2.0.2 do something undefined while it reads them: compute an
// audio property out of the range of its int fields (the length in milliseconds, the bitrate)
// from sample rates, sample counts and time scales that a file sets as it likes (Ogg Vorbis,
// Opus, Speex, WAV, AIFF, MP4 and Monkey's Audio, where an APE stream shorter than about 18 ms
// counts as such), round an AIFF sample rate past any int, or store a number from the file in an
// enum that cannot hold it (the type of an MP4 data box); or that would keep it parsing for
// minutes: a Vorbis comment field (Ogg, FLAC) whose length wraps its 32-bit position sends it
// back over the same bytes as many times as the field count says. Such files are refused before
// TagLib reads them, by the reader and the editor alike, except Monkey's Audio files, whose APE
// tag TagLib reads without the header, so that their tags are read (and written) without audio
// properties, and FLAC files, whose audio properties and other blocks are read without the
// damaged comment (which the editor writes anew after its read without tags).
// Internal to src/tags.
#pragma once

#include <optional>

#include "base/outcome.h"
#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

// What TagLib may read of a file.
enum class TagLibReading {
  whole,      // its tags and its audio properties
  tags_only,  // its tags, without the audio properties it must not compute
  // its audio properties and its other tags, a FLAC file's Vorbis comment hidden from it: one
  // whose fields wrap (vorbis_comment_fields_wrap, tags/ogg/ogg_input_check.h) is left unread
  without_comment,
};

// Fails, saying why, for a file TagLib must not read as `container` at all. A TagLib stream is
// given as StreamBytes, which leaves it at the position it found it at, where TagLib's RIFF
// reader starts. After a walk of the file's Vorbis comment (an Ogg stream's, a FLAC file's; see
// tags/read_plans.h), `comment_fields_wrap` is what the walk found, as vorbis_comment_fields_wrap
// would (false where there was no comment to walk), and the comment is not walked again.
Outcome<TagLibReading> check_taglib_input(Container container, ByteSource& file,
                                          std::optional<bool> comment_fields_wrap = std::nullopt);

}  // namespace quillmoor::tags
