// MP4 boxes walked the way TagLib 2.0.2 parses them: top-level boxes one after another, the
// children of the boxes TagLib descends into (tags/mp4/mp4_boxes.h), each box where the one
// before it ended (a child that runs past its parent moves its parent's next sibling too). The
// one walk of the input check, the atom check and the save layout; they differ only in where it
// ends. Internal to src/tags.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

struct Mp4Box {
  std::uint64_t offset = 0;
  std::uint64_t header_length = 0;  // 8, or 16 with a 64-bit size
  std::uint64_t length = 0;
  std::string name;
};

// A box where TagLib's parse ends.
struct Mp4Damage {
  enum class Kind {
    unreadable,  // a header cut short by the end of the file, or a size below 8 bytes
    past_end,    // a size past the end of the file
    too_deep,    // nested deeper than kMaxMp4Depth, where TagLib has no limit
  };
  Kind kind = Kind::unreadable;
  Mp4Box box;  // its offset; its name and claimed length past_end
};

// The box whose header is at `offset`, read as TagLib reads it, or why TagLib's parse ends there.
struct Mp4Header {
  Mp4Box box;
  std::optional<Mp4Damage::Kind> damage;
};
Mp4Header read_mp4_header(ByteSource& file, std::uint64_t offset);

// Where the walk ends at a damaged box.
enum class Mp4WalkEnd {
  with_taglib,  // there, as TagLib's whole parse does
  past_damage,  // only inside the damaged box's parent: the walk goes on after the parent, so
                // that checks built on it also see the tables and tags behind the damage
};

using Mp4Visit = std::function<void(const Mp4Box& box, const std::vector<Mp4Box>& path)>;
using Mp4DamageVisit =
    std::function<void(const Mp4Damage& damage, const std::vector<Mp4Box>& path)>;

// Calls `visit` for each box, a parent before its children, and `damaged` (where given) for each
// damaged box, with the boxes around it (outermost first; empty at the top level). A damaged
// top-level box ends the walk either way.
void walk_mp4(ByteSource& file, Mp4WalkEnd end, const Mp4Visit& visit,
              const Mp4DamageVisit& damaged = {});

// Calls `visit` for each item of the item list TagLib reads (that of the first moov's first
// udta's first meta's first ilst), with that moov, while TagLib's walk is at the item.
void walk_taglib_ilst_items(
    ByteSource& file, const std::function<void(const Mp4Box& item, const Mp4Box& moov)>& visit);

}  // namespace quillmoor::tags
