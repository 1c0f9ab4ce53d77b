// The items of an MP4 tag (the ilst box) as the save's check of what TagLib read lists them
// (tags/toolkit/tag_items.h). Internal to src/tags.
#pragma once

#include <mp4tag.h>

#include <vector>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/tag_items.h"

namespace quillmoor::tags {

// The values of the items in the ilst box where TagLib looks for it (the first moov's first
// udta's first meta's first ilst), from the file's bytes: one entry for each data box of an item,
// keyed by the item's name as TagLib names it (a freeform item "----:mean:name", the numeric
// genre gnre as the genre item), the text of a UTF-8 box looked into. An item's data boxes are
// read the way TagLib reads them, up to one of a size below a box header's or of another name.
std::vector<TagItem> stored_mp4_items(ByteSource& file);

// TagLib's items: one entry for each value of an item of several (texts, byte lists, covers),
// one for any other item.
std::vector<TagItem> parsed_mp4_items(const TagLib::MP4::Tag& tag);

}  // namespace quillmoor::tags
