// Which TagLib file class opens each container, and with which of our factories: the one table
// of the reader (tags/tag_file.h) and the editor (tags/tag_editor.h), so that both parse a file
// alike. Internal to src/tags, for those two.
#pragma once

#include <tfile.h>
#include <tiostream.h>

#include <memory>

#include "tags/tag_model.h"

namespace quillmoor::tags {

// What a file is opened for. Only AAC tells them apart: TagLib has no ADTS reader, so the reader
// opens our own (tags/mpeg/adts_file.h), the editor TagLib's MPEG reader, which finds the frames
// behind the leading ID3v2 tag and writes that tag.
enum class TagLibUse {
  read,
  // A read where the pictures' bytes are not needed (tags/tag_file.h): ID3v2 picture frames are
  // parsed only when the tag's pictures are asked for.
  read_without_picture_bytes,
  edit,
};

// TagLib's reader of `container` over `stream`, audio properties read (average style) when
// `audio_properties` holds (where the input check lets TagLib compute them), ID3v2 frames made by
// our frame factory (tags/mpeg/id3v2_frames.h; for reading, the one that parses only the frames
// the tag model reads), MP4 items by TagLib's once it is ready
// (tags/mp4/mp4_item_factory.h). Not yet checked for isValid(); `stream` must outlive it.
std::unique_ptr<TagLib::File> open_taglib_file(Container container, TagLibUse use,
                                               bool audio_properties, TagLib::IOStream& stream);

}  // namespace quillmoor::tags
