// The last guard of a save, before anything reaches the disk: the edited content, read the way
// the reader reads files (tags/tag_file.h), holds what the edited tags held when TagLib saved
// them, field by field and picture by picture. A save that TagLib reports done but that left the
// tag out (damaged chunk lists, for one) fails here. Internal to src/tags.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "base/outcome.h"
#include "tags/stream/edit_stream.h"
#include "tags/tag.h"
#include "tags/tag_model.h"

namespace quillmoor::tags {

// One tag the edit wrote: a view of it as it stands in memory, and what the edit touched.
struct WrittenTag {
  std::unique_ptr<Tag> in_memory;
  std::set<ItemKey> fields;
  bool description = false;
  bool pictures = false;
};

// Fails, naming the first field (or the pictures) that reads back otherwise, when the edited
// content of `table` does not parse or its primary tag lacks what `written` holds. A tag of a
// type that is not the container's primary one is not read back. A content without the tag reads
// as an empty one.
Status check_read_back(PieceTable& table, const std::vector<WrittenTag>& written);

}  // namespace quillmoor::tags
