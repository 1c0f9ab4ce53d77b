// Internal to src/tags: how the tag model sees ID3v2 frames, one rule for the reader and the
// writer alike. The frame factory is shared by every thread; TagLib's factories keep no state
// while they build frames.
#pragma once

#include <id3v2frame.h>
#include <id3v2framefactory.h>

namespace quillmoor {

// The frame factory of every ID3v2 tag we read or edit. TagLib's own rewrites genre frames as it
// parses them: it turns "(101)Talk" into the values "101" and "Talk", which then cannot be told
// from two genres, and a save writes them back so. This one keeps TCON frames' values as stored.
TagLib::ID3v2::FrameFactory* id3v2_frame_factory();

// The tag model's comment item: a COMM frame without a description of its own, in any language.
// Frames with one (iTunes' iTunNORM, iTunSMPB and iTunPGAP among them) are other programs' data.
bool is_comment_item(const TagLib::ID3v2::Frame& frame);

}  // namespace quillmoor
