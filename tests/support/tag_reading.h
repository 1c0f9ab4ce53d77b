// What a reader takes from a TagFile, the images' bytes past their first KiB aside: a read that
// does not need the pictures' bytes must give what a full read gives. Header-only, so that the
// fuzzer, which links no test support, shares it with the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tags/tag_file.h"

namespace quillmoor::testing {

struct TagReading {
  bool opened = false;
  double duration = 0;
  std::vector<std::optional<std::string>> fields;  // title, artist, album, genre, comment
  std::optional<std::string> description;
  bool has_pictures = false;
  // Each picture's type, MIME type, description, size and the first KiB of its image.
  std::vector<std::tuple<std::uint32_t, std::string, std::string, std::size_t, std::string>>
      pictures;

  bool operator==(const TagReading&) const = default;
};

// A file that did not open (null) reads as not opened.
inline TagReading read_tag_file(const TagFile* file) {
  TagReading reading;
  if (!file) return reading;
  reading.opened = true;
  reading.duration = file->duration();
  if (const Tag* tag = file->primary_tag()) {
    for (const ItemKey key : {ItemKey::track_title, ItemKey::track_artist, ItemKey::album_title,
                              ItemKey::genre, ItemKey::comment}) {
      reading.fields.push_back(tag->first_text(key));
    }
    reading.description = tag->description_text();
    reading.has_pictures = tag->has_pictures();
    for (const Picture& picture : tag->pictures()) {
      reading.pictures.emplace_back(picture.picture_type, picture.mime_text, picture.description,
                                    picture.data.size(), picture.data.substr(0, 1024));
    }
  }
  return reading;
}

}  // namespace quillmoor::testing
