// A look at an MP4 file's atom tree before TagLib parses or rewrites it. TagLib walks the tree
// recursively without a depth limit and trusts each atom's size and stco/co64 entry count, so
// deeply nested atoms, an atom that runs past the end of the file or a table that claims more
// entries than its atom holds make it crash, write gigabytes of padding or loop for minutes.
// Internal to src/tags; reads through the stream, in the one MP4 walk (tags/mp4/mp4_walk.h)
// ended where TagLib's parse ends.
#pragma once

#include <tiostream.h>

#include "base/outcome.h"

namespace quillmoor::tags {

// Fails, saying why, when atoms nest deeper than any real file does, when an atom claims more
// bytes than the file holds (but a top-level mdat, the audio of a download cut short), or when a
// stco or co64 table under the first moov atom extends past its atom or the file, or counts more
// entries than fit in it.
Status check_mp4_atoms(TagLib::IOStream& stream);

}  // namespace quillmoor::tags
