// One tag of a parsed file, seen through the tag model: text items under format-independent
// keys, and embedded pictures. A Tag belongs to the TagFile that produced it and lives as long as
// that file; like the file it is used by one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tags/tag_model.h"

namespace quillmoor {

class Tag {
 public:
  virtual ~Tag() = default;

  virtual TagType type() const = 0;

  // The text (UTF-8) of the first item the tag holds under the key's native field name, as
  // stored: no joining of several values, no fallback to another field. In ID3v2 the comment item
  // is the first COMM frame without a description of its own, and a genre that refers to the
  // ID3v1 genre list ("(101)", "101") gives the genre's name. None when there is no such item or
  // its value is not text.
  virtual std::optional<std::string> first_text(ItemKey key) const = 0;

  // The text of the format's own description field, where tools that write no comment keep a
  // synopsis: Vorbis DESCRIPTION; MP4 desc, else ldes. None for formats without one, and when
  // the tag holds none.
  virtual std::optional<std::string> description_text() const { return std::nullopt; }

  // The embedded pictures in tag order.
  virtual std::vector<Picture> pictures() const = 0;
  // Whether pictures() has any, without copying their bytes out.
  virtual bool has_pictures() const { return !pictures().empty(); }
};

}  // namespace quillmoor
