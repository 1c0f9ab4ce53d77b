// The APE tag at the end of a file (Monkey's Audio, Musepack, WavPack, MPEG) as TagLib finds it:
// its footer 32 bytes before the ID3v1 tag or the end, and its items as TagLib's parser walks
// them. Internal to src/tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

// The size of a footer, and of the header a tag may begin with.
inline constexpr std::uint64_t kApeFooterSize = 32;
// The footer's flag that says the tag begins with a header.
inline constexpr std::uint32_t kApeHasHeaderFlag = 0x80000000u;

struct ApeFooter {
  std::uint64_t offset = 0;    // of the footer, which ends the tag
  std::uint32_t tag_size = 0;  // of the items and the footer, without a header
  std::uint32_t item_count = 0;
  std::uint32_t flags = 0;

  bool has_header() const { return (flags & kApeHasHeaderFlag) != 0; }
  std::uint64_t end() const { return offset + kApeFooterSize; }
  // What the tag claims: its items and footer, and its header where it has one.
  std::uint64_t complete() const { return tag_size + (has_header() ? kApeFooterSize : 0); }
  // A claim past the file's start: where the items lie cannot be known, and the footer alone is
  // the tag's.
  bool claims_past_start() const { return complete() > end(); }
  // The bytes the tag takes before its footer's end.
  std::uint64_t held() const { return claims_past_start() ? kApeFooterSize : complete(); }
};

std::optional<ApeFooter> find_ape_footer(ByteSource& file);

// Rewrites the footer, through the (writable) stream, as the footer of an empty tag without a
// header: TagLib then reads no items and takes the footer alone for the tag's space.
void write_empty_ape_footer(TagLib::IOStream& stream, const ApeFooter& footer);

// The flags' item type.
enum class ApeItemType { text = 0, binary = 1, locator = 2 };

struct ApeItem {
  std::uint64_t offset = 0;  // of the item, at its value length
  std::string_view key;
  std::uint32_t flags = 0;
  std::uint64_t value_offset = 0;
  std::uint64_t value_length = 0;  // cut where the tag's items end, as TagLib takes the value
  // The bytes from `offset` on, within kApeItemHead and the items' end: through the key's NUL,
  // and for a binary item through the value's first NUL (where a picture's file name ends).
  std::string_view head;

  ApeItemType type() const { return static_cast<ApeItemType>((flags >> 1) & 3); }
};

// Value length, flags, a key of at most 255 bytes and its NUL, then the value's first KiB.
inline constexpr std::size_t kApeItemHead = 8 + 256 + 1024;

// Shows `visit` the items of the tag whose footer is `footer`, in stored order, those TagLib
// skips for their key included; an item's views hold only during its visit. TagLib finds a key's
// end anywhere in the items; where it is not within the head, the walk stops there.
void walk_ape_items(ByteSource& file, const ApeFooter& footer,
                    const std::function<void(const ApeItem&)>& visit);

}  // namespace quillmoor::tags
