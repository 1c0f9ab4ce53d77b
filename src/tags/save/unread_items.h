// The first guard of a save, before TagLib writes anything: TagLib writes back each tag as it
// parsed it, so an item of the file that its parse lacks, or whose text it read as empty or ended
// at a NUL, would be dropped, blanked or cut. Each tag the save writes is walked from the file's
// bytes, apart from TagLib (ID3v2 frames, APE items, Vorbis comment fields, MP4 items:
// tags/toolkit/tag_items.h), and every item with content that the edit does not replace must be
// in TagLib's parse, its text not empty where the bytes hold some, a UTF-8 text as long; a Vorbis
// comment whose fields go on past its end cannot be walked, and fails. Internal to src/tags.
#pragma once

#include <tfile.h>

#include <map>
#include <set>

#include "base/outcome.h"
#include "tags/stream/byte_source.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

// What an edit replaced in one tag.
struct EditedItems {
  std::set<ItemKey> fields;
  bool description = false;  // the format's description fields
  bool pictures = false;
};

// Fails, naming the first such item, when a tag of `file` (TagLib's parse of the `container`
// whose bytes are `original`) that a save writes would lose an item. `edits` holds the tag types
// the save writes in place of tags the file holds, with what the edit replaced in each; a FLAC
// file's ID3v2 tag, which TagLib writes back whenever it saves the file, is checked too.
Status check_unread_items(Container container, TagLib::File& file, ByteSource& original,
                          const std::map<TagType, EditedItems>& edits);

}  // namespace quillmoor::tags
