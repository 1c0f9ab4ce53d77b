// The items of an APE tag as the save's check of what TagLib read lists them
// (tags/toolkit/tag_items.h). Internal to src/tags.
#pragma once

#include <apetag.h>

#include <vector>

#include "tags/ape/ape_items.h"
#include "tags/stream/byte_source.h"
#include "tags/toolkit/tag_items.h"

namespace quillmoor::tags {

// The items with a value of the tag whose footer is `footer`, from its bytes: keyed by their
// upper-cased key, the last of those with the same key (which replaces the others in every
// reader), each value of a text item an entry of its own. Items whose key is none (not 2 to 255
// printable ASCII characters, or a tag's mark such as "TAG") are left out, as by every reader.
std::vector<TagItem> stored_ape_items(ByteSource& file, const ApeFooter& footer);

// The items of TagLib's parse, each value of a text item an entry.
std::vector<TagItem> parsed_ape_items(const TagLib::APE::Tag& tag);

}  // namespace quillmoor::tags
