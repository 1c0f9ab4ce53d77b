#include "tags/mpeg/id3v2_item_list.h"

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/mpeg/id3v2_frames.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor::tags {
namespace {

constexpr std::size_t kTagHeaderSize = 10;

// Tag header flags.
constexpr unsigned kUnsynchronised = 0x80;
constexpr unsigned kExtendedHeader = 0x40;

// Frame header flags of ID3v2.3 and of ID3v2.4.
struct FrameFlags {
  unsigned discard_when_altered, grouped, compressed, encrypted, unsynchronised, data_length;
};
constexpr FrameFlags kV23Flags{0x8000, 0x0020, 0x0080, 0x0040, 0, 0};
constexpr FrameFlags kV24Flags{0x4000, 0x0040, 0x0008, 0x0004, 0x0002, 0x0001};

std::uint32_t number(std::string_view bytes) {
  return static_cast<std::uint32_t>(big_endian(bytes));
}

// A synch-safe number: seven bits a byte. None where a byte has its top bit set.
std::optional<std::uint32_t> synchsafe(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) & 0x80) return std::nullopt;
    value = value << 7 | static_cast<unsigned char>(c);
  }
  return value;
}

bool is_frame_id(std::string_view id) {
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Each 0xFF followed by the 0x00 that unsynchronisation put after it, without that 0x00.
std::string resynchronised(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (data[i] == '\xff' && i + 1 < data.size() && data[i + 1] == '\0') ++i;
  }
  return out;
}

// Where the frames start after an extended header. A tagger that sets the flag without writing
// one has a frame ID there.
std::size_t frames_start(std::string_view data, unsigned version) {
  if (data.size() < 4 || is_frame_id(data.substr(0, 4))) return 0;
  // ID3v2.3 does not count the size field itself; ID3v2.4 counts the whole header, synch-safe.
  const std::uint64_t size =
      version == 3 ? 4ULL + number(data.substr(0, 4)) : synchsafe(data.substr(0, 4)).value_or(0);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4, data.size()));
}

// An ID3v2.4 frame size: synch-safe, unless `plain` or no synch-safe number.
std::uint32_t v24_frame_size(std::string_view bytes, bool plain) {
  return plain ? number(bytes) : synchsafe(bytes).value_or(number(bytes));
}

// Whether ID3v2.4 frame sizes read as plain integers walk the frames further than synch-safe
// ones: more frame IDs met, or as many and only the plain reading ending where the frames do (at
// their end or their padding), as mutagen decides.
bool plain_sizes_walk_further(std::string_view frames) {
  struct Walk {
    int ids = 0;
    bool ends_cleanly = false;
  };
  const auto walk = [frames](bool plain) {
    Walk walk;
    std::uint64_t at = 0;
    while (at + kTagHeaderSize <= frames.size() && frames[at] != '\0') {
      if (is_frame_id(frames.substr(at, 4))) ++walk.ids;
      at += kTagHeaderSize + v24_frame_size(frames.substr(at + 4, 4), plain);
    }
    walk.ends_cleanly = at <= frames.size() && !holds_characters(frames.substr(at));
    return walk;
  };
  const Walk synchsafe_sizes = walk(false), plain_sizes = walk(true);
  return plain_sizes.ids > synchsafe_sizes.ids ||
         (plain_sizes.ids == synchsafe_sizes.ids && plain_sizes.ends_cleanly &&
          !synchsafe_sizes.ends_cleanly);
}

// The ID3v2.4 ID TagLib reads a stored frame ID under; none for an ID that is none.
std::optional<std::string> frame_key(std::string_view id, unsigned version) {
  if (version == 2) return is_frame_id(id) ? id3v2_frame_id_as_read(id, 2) : std::nullopt;
  if (is_frame_id(id)) return id3v2_frame_id_as_read(id, version);
  // iTunes' ID3v2.2 names in later tags, ended by a NUL or (iTunes 8) a space.
  if (is_frame_id(id.substr(0, 3)) && (id[3] == '\0' || id[3] == ' ')) {
    return id3v2_frame_id_as_read(id.substr(0, 3), 2);
  }
  return std::nullopt;
}

// A frame's data past the bytes its flags add ahead of it; whether it is compressed or
// encrypted, so not to be looked into.
struct FrameData {
  std::string bytes;
  bool opaque = false;
};

FrameData frame_data(std::string_view body, unsigned flags, unsigned version,
                     bool tag_unsynchronised) {
  if (version == 2) return {std::string(body), false};
  const FrameFlags& f = version == 3 ? kV23Flags : kV24Flags;
  const bool compressed = flags & f.compressed, encrypted = flags & f.encrypted;
  std::size_t skip = (flags & f.grouped ? 1 : 0) + (encrypted ? 1 : 0);
  // ID3v2.3 puts the decompressed size first, ID3v2.4 the data length last.
  if (version == 3 ? compressed : (compressed || (flags & f.data_length))) skip += 4;
  body.remove_prefix(std::min(skip, body.size()));
  const bool unsynchronised = version == 4 && (tag_unsynchronised || (flags & f.unsynchronised));
  return {unsynchronised ? resynchronised(body) : std::string(body), compressed || encrypted};
}

bool is_text_frame(std::string_view key) {
  return key.starts_with('T') || key == "WFED" || key == "MVNM" || key == "MVIN" || key == "GRP1";
}

bool has_language(std::string_view key) { return key == "COMM" || key == "USLT"; }

// Text in encoding `encoding` (as TagLib reads the byte: ISO-8859-1 past 3): whether it holds a
// character, and whether its first string (a comment's description) is empty.
struct TextLook {
  bool characters = false;
  bool first_empty = true;
};

TextLook look_at_text(std::string_view text, unsigned char encoding) {
  if (encoding != 1 && encoding != 2) {
    return {holds_characters(text), text.empty() || text.front() == '\0'};
  }
  TextLook look;
  bool first = true;
  for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
    const std::string_view unit = text.substr(i, 2);
    const bool mark = encoding == 1 && (unit == "\xff\xfe" || unit == "\xfe\xff");
    if (first && !mark) {
      look.first_empty = unit == std::string_view("\0\0", 2);
      first = false;
    }
    if (!mark && unit != std::string_view("\0\0", 2)) look.characters = true;
  }
  return look;
}

TagItem stored_frame(std::string key, const FrameData& data) {
  TagItem item;
  item.picture = key == "APIC";
  const bool text = is_text_frame(key) || has_language(key);
  const std::size_t text_start = has_language(key) ? 4 : 1;
  if (text && !data.opaque && !data.bytes.empty()) {
    const TextLook look =
        look_at_text(std::string_view(data.bytes).substr(std::min(text_start, data.bytes.size())),
                     static_cast<unsigned char>(data.bytes[0]));
    item.text = look.characters ? ItemText::characters : ItemText::empty;
    if (key == "COMM" && look.first_empty) item.field = ItemKey::comment;
  }
  if (key != "COMM") {
    item.field =
        field_named([&](const NativeItemNames& names) { return key == names.id3v2_frame; });
  }
  item.key = std::move(key);
  return item;
}

}  // namespace

std::vector<TagItem> stored_id3v2_frames(ByteSource& file, std::uint64_t offset) {
  std::vector<TagItem> items;
  const std::string header = file.read(offset, kTagHeaderSize);
  if (header.size() != kTagHeaderSize || header.compare(0, 3, "ID3") != 0) return items;
  const auto version = static_cast<unsigned char>(header[3]);
  const unsigned flags = static_cast<unsigned char>(header[5]);
  const auto size = synchsafe(std::string_view(header).substr(6, 4));
  if (version < 2 || version > 4 || !size) return items;

  std::string data = file.read(offset + kTagHeaderSize, *size);
  if (version < 4 && (flags & kUnsynchronised)) data = resynchronised(data);
  std::string_view frames = data;
  if (version > 2 && (flags & kExtendedHeader)) frames.remove_prefix(frames_start(frames, version));
  const bool plain_sizes = version == 4 && plain_sizes_walk_further(frames);

  const std::size_t header_size = version == 2 ? 6 : 10;
  for (std::uint64_t at = 0; at + header_size <= frames.size() && frames[at] != '\0';) {
    const std::string_view frame = frames.substr(at, header_size);
    const std::string_view id = frame.substr(0, version == 2 ? 3 : 4);
    const std::uint32_t frame_size = version == 2 ? number(frame.substr(3, 3))
                                     : version == 3
                                         ? number(frame.substr(4, 4))
                                         : v24_frame_size(frame.substr(4, 4), plain_sizes);
    const unsigned frame_flags = version == 2 ? 0 : number(frame.substr(8, 2));
    const std::string_view body = frames.substr(at + header_size, frame_size);
    at += header_size + frame_size;

    const FrameFlags& known = version == 3 ? kV23Flags : kV24Flags;
    if (version > 2 && (frame_flags & known.discard_when_altered)) continue;
    std::optional<std::string> key = frame_key(id, version);
    if (!key) continue;
    const FrameData content =
        frame_data(body, frame_flags, version, version == 4 && (flags & kUnsynchronised));
    if (content.bytes.empty()) continue;
    items.push_back(stored_frame(std::move(*key), content));
  }
  return items;
}

std::vector<TagItem> parsed_id3v2_frames(const TagLib::ID3v2::Tag& tag) {
  using namespace TagLib::ID3v2;
  std::vector<TagItem> items;
  for (const Frame* frame : tag.frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    if (id.size() != 4 || frame->header()->tagAlterPreservation()) continue;  // not written
    TagItem& item = items.emplace_back();
    item.key.assign(id.data(), id.size());
    item.picture = dynamic_cast<const AttachedPictureFrame*>(frame) != nullptr;
    const auto has_text = [](bool characters) {
      return characters ? ItemText::characters : ItemText::empty;
    };
    if (const auto* text = dynamic_cast<const TextIdentificationFrame*>(frame)) {
      const TagLib::StringList fields = text->fieldList();
      item.text = has_text(std::any_of(fields.begin(), fields.end(),
                                       [](const TagLib::String& f) { return !f.isEmpty(); }));
      item.field =
          field_named([&](const NativeItemNames& names) { return item.key == names.id3v2_frame; });
    } else if (const auto* comment = dynamic_cast<const CommentsFrame*>(frame)) {
      item.text = has_text(!comment->description().isEmpty() || !comment->text().isEmpty());
      if (is_comment_item(*frame)) item.field = ItemKey::comment;
    } else if (const auto* lyrics = dynamic_cast<const UnsynchronizedLyricsFrame*>(frame)) {
      item.text = has_text(!lyrics->description().isEmpty() || !lyrics->text().isEmpty());
    }
  }
  return items;
}

}  // namespace quillmoor::tags
