// The proof an edit must pass before a save touches the file: every byte of the original outside
// the ranges a tag save may rewrite (tags/save/tag_layout.h) is in the edited content, in the same
// order and nowhere else, outside the new version's ranges, so the size changed only by what
// those ranges did; in MP4 every chunk offset still points at the audio it pointed at; in Ogg
// the pages laid out anew with the comment hold every other packet they held
// (tags/ogg/ogg_packet_check.h); the file grew by no more than its new tags and their padding
// (tags/save/size_check.h); and in a WAV whose data chunk gives no length of its own, which
// players read to the end of the file, the data chunk holds exactly what they read there.
// Reads only the rewritten bytes: the piece table knows where each kept byte came from.
// Internal to src/tags.
#pragma once

#include "base/outcome.h"
#include "tags/stream/edit_stream.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

// Fails, naming the first byte that breaks the rule, when the edit changed, moved, dropped or
// added anything outside the tags.
Status check_only_tags_changed(Container container, PieceTable& table);

}  // namespace quillmoor::tags
