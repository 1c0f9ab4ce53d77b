#include <optional>

#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_tag.h"

namespace quillmoor {

std::set<std::string> empty_vorbis_fields(tags::ByteSource& source,
                                          const tags::ByteRange& comment) {
  std::set<std::string> empty;
  std::set<std::string> seen;
  tags::walk_vorbis_fields(source, comment, [&](const tags::VorbisField& field) {
    std::optional<std::string> name = tags::vorbis_field_name(source, field);
    if (!name) return true;
    *name = ascii_upper(*name);
    // Only the first value of a field counts, as only the first is read.
    if (seen.insert(*name).second && name->size() + 1 == field.length) {
      empty.insert(std::move(*name));
    }
    return true;
  });
  return empty;
}

}  // namespace quillmoor
