// Internal to src/tags: the native names under which each tag format stores the tag model's text
// items and pictures. The one table that both the readers and the writers use, so that what we
// write is what we read back. Constant data; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "tags/tag_model.h"

namespace quillmoor {

// The standard field of each format for one item key. Vorbis field names are upper case, as
// TagLib keeps them whatever case the file used; APE keys are in the case they are written in,
// and TagLib looks them up in upper case; MP4 names hold the copyright sign as one Latin-1
// character, as TagLib keeps them.
struct NativeItemNames {
  const char* id3v2_frame;
  const char* vorbis_field;
  const char* mp4_atom;
  const char* ape_item;
};

const NativeItemNames& native_item_names(ItemKey key);

// Every item key, in the order of their values.
inline constexpr ItemKey kItemKeys[] = {ItemKey::track_title, ItemKey::track_artist,
                                        ItemKey::album_title, ItemKey::genre, ItemKey::comment};
static_assert(static_cast<std::size_t>(ItemKey::comment) + 1 == std::size(kItemKeys));

// The lookup key of `key` in a tag library's own type, as `make` makes it from the item's native
// names; each made once, on first use, and only read after, so shared by every thread.
template <typename LookupKey, typename Make>
const LookupKey& native_lookup_key(ItemKey key, Make make) {
  static const std::array<LookupKey, std::size(kItemKeys)> keys = [&] {
    std::array<LookupKey, std::size(kItemKeys)> made;
    for (const ItemKey k : kItemKeys)
      made[static_cast<std::size_t>(k)] = make(native_item_names(k));
    return made;
  }();
  return keys[static_cast<std::size_t>(key)];
}

// The description fields of the formats that have one, in the order they are read.
inline constexpr const char* kVorbisDescriptionField = "DESCRIPTION";
inline constexpr const char* kMp4DescriptionItems[] = {"desc", "ldes"};

// MP4 keeps its pictures in one cover item, and a cover carries no picture type: every cover
// counts as this type, when it is read and when pictures are removed by type.
inline constexpr const char* kMp4CoverItem = "covr";
inline constexpr std::uint32_t kMp4CoverPictureType = kPictureTypeOther;

// APE stores each picture as a binary item keyed by its type ("Cover Art (Front)" for 3), one
// per type 0 to 20; other types have no key (null).
inline constexpr std::uint32_t kApePictureTypeCount = 21;
const char* ape_picture_key(std::uint32_t picture_type);

// Whether an APE key is a picture's: "Cover Art (" in any ASCII letter case, then anything.
bool is_ape_picture_key(std::string_view key);

// The type an APE picture key names, ignoring ASCII letter case; type 0 for a key outside the
// table.
std::uint32_t ape_picture_type(std::string_view key);

}  // namespace quillmoor
