// Internal to src/tags: how the tag model sees ID3v2 frames, one rule for the reader and the
// writer alike. The frame factory is shared by every thread; TagLib's factories keep no state
// while they build frames.
#pragma once

#include <attachedpictureframe.h>
#include <id3v2frame.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// The frame factory of every ID3v2 tag we read or edit. TagLib's own rewrites genre frames as it
// parses them: it turns "(101)Talk" into the values "101" and "Talk", which then cannot be told
// from two genres, and a save writes them back so. This one keeps TCON frames' values as stored.
TagLib::ID3v2::FrameFactory* id3v2_frame_factory();

// The same for tags that are only read through the tag model (tags/mpeg/id3v2_tag.cpp): the frames
// it never looks at (all but its text items', comments and pictures) are kept unparsed, their
// bytes stepped over as TagLib steps over any frame's. Without `pictures_parsed` (where the
// pictures' bytes are not needed), so are the picture frames, but for ID3v2.2's and unsynchronised
// ones, until picture_of() parses them.
TagLib::ID3v2::FrameFactory* id3v2_reading_frame_factory(bool pictures_parsed);

// Whether `frame` (of the picture frame ID) holds a picture, parsed or not.
bool holds_picture(const TagLib::ID3v2::Frame& frame);

// The picture of `frame`, of a tag with `tag_header`: TagLib's, or that of a frame kept unparsed,
// parsed now into `parsed`; null where it holds none.
const TagLib::ID3v2::AttachedPictureFrame* picture_of(
    const TagLib::ID3v2::Frame& frame, const TagLib::ID3v2::Header& tag_header,
    std::unique_ptr<TagLib::ID3v2::Frame>& parsed);

// The ID3v2.4 ID under which TagLib reads a frame stored as `id` in a tag of `version` (2 to 4):
// "TYER" in ID3v2.3 is read as "TDRC", "TT2" in ID3v2.2 as "TIT2". None where TagLib keeps no
// frame for it in ID3v2.4 (ID3v2.3's TDAT, whose date goes into TDRC; an ID3v2.2 frame it has no
// name for).
std::optional<std::string> id3v2_frame_id_as_read(std::string_view id, unsigned version);

// The tag model's comment item: a COMM frame without a description of its own, in any language.
// Frames with one (iTunes' iTunNORM, iTunSMPB and iTunPGAP among them) are other programs' data.
bool is_comment_item(const TagLib::ID3v2::Frame& frame);

}  // namespace quillmoor
