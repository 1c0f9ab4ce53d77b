// Internal to src/tags: how the tag model sees ID3v2 frames, one rule for the reader and the
// writer alike. The reading frame factory is shared by every thread; TagLib's factories keep no
// state while they build frames.
#pragma once

#include <id3v2frame.h>
#include <id3v2framefactory.h>

#include <optional>
#include <string>

namespace quillmoor {

// The frame factory of every ID3v2 tag we read. TagLib's own rewrites genre frames as it parses
// them: it splits "(101)Talk" into the values "101" and "Talk", which cannot then be told from
// two genres. This one keeps TCON frames as stored, as TagLib's unknown frames.
TagLib::ID3v2::FrameFactory* reading_frame_factory();

// The first value of a text frame, or of a TCON frame that the reading factory kept as stored;
// none for frames of other kinds.
std::optional<std::string> first_stored_value(const TagLib::ID3v2::Frame& frame);

// The tag model's comment item: a COMM frame without a description of its own, in any language.
// Frames with one (iTunes' iTunNORM, iTunSMPB and iTunPGAP among them) are other programs' data.
bool is_comment_item(const TagLib::ID3v2::Frame& frame);

}  // namespace quillmoor
