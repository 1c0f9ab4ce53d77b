/*
 * Finds an item key's native names by a switch, an APE picture key by array index, and a picture
 * type by searching the same array. Sharing that array is what brings a type from 0 to 20 back
 * unchanged from its own key.
 */
#include "tags/toolkit/native_keys.h"

#include <array>

namespace quillmoor {
namespace {

// \251 is octal for byte 0xA9. An octal escape ends after three digits, while a hex one would also
// swallow a following letter such as the A of "ART".
constexpr NativeItemNames kTrackTitle{"TIT2", "TITLE", "\251nam", "Title"};
constexpr NativeItemNames kTrackArtist{"TPE1", "ARTIST", "\251ART", "Artist"};
constexpr NativeItemNames kAlbumTitle{"TALB", "ALBUM", "\251alb", "Album"};
constexpr NativeItemNames kGenre{"TCON", "GENRE", "\251gen", "Genre"};
constexpr NativeItemNames kComment{"COMM", "COMMENT", "\251cmt", "Comment"};

// Indexed by picture type, in the order of the ID3v2 attached-picture types.
constexpr std::array<const char*, kApePictureTypeCount> kApePictureKeys = {
    "Cover Art (Other)",        "Cover Art (Png Icon)",    "Cover Art (Icon)",
    "Cover Art (Front)",        "Cover Art (Back)",        "Cover Art (Leaflet)",
    "Cover Art (Media)",        "Cover Art (Lead Artist)", "Cover Art (Artist)",
    "Cover Art (Conductor)",    "Cover Art (Band)",        "Cover Art (Composer)",
    "Cover Art (Lyricist)",     "Cover Art (Studio)",      "Cover Art (Recording)",
    "Cover Art (Performance)",  "Cover Art (Movie Scene)", "Cover Art (Colored Fish)",
    "Cover Art (Illustration)", "Cover Art (Band Logo)",   "Cover Art (Publisher Logo)"};

}  // namespace

const NativeItemNames& native_item_names(ItemKey key) {
  switch (key) {
    case ItemKey::track_title:
      return kTrackTitle;
    case ItemKey::track_artist:
      return kTrackArtist;
    case ItemKey::album_title:
      return kAlbumTitle;
    case ItemKey::genre:
      return kGenre;
    // Leaves the switch for the shared return, so a value outside the enumerators also gets the
    // comment names.
    case ItemKey::comment:
      break;
  }
  return kComment;
}

const char* ape_picture_key(std::uint32_t picture_type) {
  // Types from 21 up give null, which a caller must test for before using the key as text.
  if (picture_type >= kApePictureKeys.size()) return nullptr;
  return kApePictureKeys[picture_type];
}

// Wider than the table: "Cover Art (Foo)" passes here, and ape_picture_type then gives it type 0,
// the same as "Cover Art (Other)".
bool is_ape_picture_key(std::string_view key) {
  constexpr std::string_view kPrefix = "Cover Art (";
  return key.size() >= kPrefix.size() &&
         equals_ignoring_ascii_case(key.substr(0, kPrefix.size()), kPrefix);
}

std::uint32_t ape_picture_type(std::string_view key) {
  for (std::uint32_t type = 0; type < kApePictureKeys.size(); ++type) {
    if (equals_ignoring_ascii_case(kApePictureKeys[type], key)) return type;
  }
  return kPictureTypeOther;
}

}  // namespace quillmoor
