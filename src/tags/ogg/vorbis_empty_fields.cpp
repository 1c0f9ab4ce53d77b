#include <optional>

#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_tag.h"

namespace quillmoor {

void EmptyVorbisFields::add(std::string name, const tags::VorbisField& field) {
  name = ascii_upper(name);
  // Only the first value of a field counts, as only the first is read.
  if (seen_.insert(name).second && name.size() + 1 == field.length) empty_.insert(std::move(name));
}

std::set<std::string> empty_vorbis_fields(tags::ByteSource& source,
                                          const tags::ByteRange& comment) {
  EmptyVorbisFields empty;
  tags::walk_vorbis_fields(source, comment, [&](const tags::VorbisField& field) {
    if (std::optional<std::string> name = tags::vorbis_field_name(source, field))
      empty.add(std::move(*name), field);
    return true;
  });
  return std::move(empty).take();
}

}  // namespace quillmoor
