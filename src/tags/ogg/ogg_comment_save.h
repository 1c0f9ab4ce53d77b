// Saving the comment packet of an Ogg Vorbis or Opus stream so that the audio stays where it is.
// TagLib lays the comment's pages out anew on every save, and so changes the size or the number
// of pages, which moves or renumbers every page of audio after them. Internal to src/tags.
#pragma once

#include <oggfile.h>
#include <tiostream.h>

namespace quillmoor::tags {

// Saves the comment of `file`, which reads through `stream`. For Vorbis and Opus, a new comment
// packet that fits into the old one's bytes is padded with zero bytes to the old length (both
// codecs let the packet end in padding) and written over the old one: every page keeps its size,
// lacing and number, and only the packet's bytes and its pages' checksums change. A packet that
// grew past the old one is laid out anew by TagLib with 1024 bytes of padding for later edits.
// Other codecs (Speex) are saved by TagLib as they are. Returns TagLib's success.
bool save_ogg_comment(TagLib::Ogg::File& file, TagLib::IOStream& stream);

}  // namespace quillmoor::tags
