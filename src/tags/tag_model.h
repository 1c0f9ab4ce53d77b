// The tag model the rest of the code speaks: containers, tag types, format-independent item keys
// and pictures. Plain values; nothing here knows the tag library. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// Audio containers, each chosen from a file name's extension alone.
enum class Container {
  mpeg,
  aac,
  wav,
  aiff,
  mp4,
  flac,
  ogg_vorbis,
  opus,
  speex,
  ape,
  musepack,
  wavpack,
};

enum class TagType { ape, id3v1, id3v2, mp4_ilst, vorbis_comments, riff_info, aiff_text };

// The text fields a tag is read (and written) by; each format maps them to its native keys.
enum class ItemKey { track_title, track_artist, album_title, genre, comment };

// What a picture's MIME type says about its image format.
enum class MimeKind { none, png, jpeg, tiff, bmp, gif, other };

// Picture types are numbered as in the ID3v2 attached-picture frame; other formats map onto them.
inline constexpr std::uint32_t kPictureTypeOther = 0;
inline constexpr std::uint32_t kPictureTypeFrontCover = 3;

struct Picture {
  std::uint32_t picture_type = kPictureTypeOther;
  MimeKind mime_kind = MimeKind::none;
  std::string mime_text;  // the MIME type as stored; empty when the format stores none
  std::string description;
  std::string data;
};

// Whether the texts are equal when ASCII letters are compared without regard to case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// The text with its ASCII letters in upper case, as TagLib keys APE items and Vorbis fields.
std::string ascii_upper(std::string_view text);

// The container for a file name extension, compared without regard to ASCII letter case; none
// for an extension outside the table.
std::optional<Container> container_for_extension(std::string_view extension);

// Every extension of that table, lower-cased, in the table's order.
std::vector<std::string_view> container_extensions();

// The container's name as messages give it ("MPEG audio", "AAC (ADTS)", ...).
const char* container_name(Container container);

// The kind a stored MIME text names: the five image types by their "image/..." names (letter case
// ignored, "image/jpg" included), none for the empty text, other for anything else.
MimeKind mime_kind_from_text(std::string_view mime_text);

// The kind the data's leading signature shows (PNG, JPEG, GIF, BMP, TIFF), for formats that store
// no MIME type; none when it shows none of them.
MimeKind mime_kind_from_signature(std::string_view data);

}  // namespace quillmoor
