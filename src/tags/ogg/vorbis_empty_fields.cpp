/*
 * Goes once over a raw Vorbis comment's fields, handing each one that has a name to a collector of
 * empty first values, and notes whether a field's length wraps.
 */
#include <optional>

#include "tags/ogg/vorbis_fields.h"
#include "tags/ogg/vorbis_tag.h"

namespace quillmoor {

void EmptyVorbisFields::add(std::string name, const tags::VorbisField& field) {
  // An empty value leaves just the name and its "=": "title=" is 6 bytes long for a name of 5.
  name = ascii_upper(name);
  // Only the first value of a field counts, as only the first is read.
  if (seen_.insert(name).second && name.size() + 1 == field.length) empty_.insert(std::move(name));
}

VorbisCommentWalk walk_vorbis_comment(tags::ByteSource& source, const tags::ByteRange& comment) {
  EmptyVorbisFields empty;
  VorbisCommentWalk walk;
  walk.fields_wrap =
      tags::walk_vorbis_fields(source, comment, [&](const tags::VorbisField& field) {
        if (std::optional<std::string> name = tags::vorbis_field_name(source, field))
          empty.add(std::move(*name), field);
        return true;
      }) == tags::VorbisFieldsEnd::wraps;
  walk.empty_fields = std::move(empty).take();
  return walk;
}

}  // namespace quillmoor
