#include "tags/mp4/mp4_metadata_mask.h"

#include <tbytevector.h>

#include <array>
#include <string_view>
#include <vector>

namespace quillmoor::tags {
namespace {

using TagLib::offset_t;

// The children that tell a plain "meta" from a full one, as TagLib tells them.
constexpr std::array<std::string_view, 5> kMetaChildren = {"hdlr", "ilst", "mhdr", "ctry", "lang"};

struct Box {
  offset_t offset = 0;
  offset_t size = 0;
  TagLib::ByteVector type;
  bool wide = false;  // its size in 64 bits after the type
  offset_t body() const { return offset + 8; }
  offset_t end() const { return offset + size; }
};

// The box at `at` inside a parent that ends at `end`, as its header claims it; none where the
// header does not read or claims less than itself.
std::optional<Box> read_claim(TagLib::IOStream& stream, offset_t at, offset_t end) {
  stream.seek(at);
  const TagLib::ByteVector header = stream.readBlock(8);
  if (header.size() != 8) return std::nullopt;
  Box box{at, header.toUInt(), header.mid(4, 4)};
  if (box.size == 1) {
    box.size = stream.readBlock(8).toLongLong();
    box.wide = true;
    if (box.size < 16) return std::nullopt;
  } else if (box.size == 0) {
    box.size = end - at;  // up to the end of its parent
  }
  if (box.size < 8) return std::nullopt;
  return box;
}

// The box at `at`, when its header reads and it fits before `end`.
std::optional<Box> read_box(TagLib::IOStream& stream, offset_t at, offset_t end) {
  auto box = read_claim(stream, at, end);
  if (!box || box->size > end - at) return std::nullopt;
  return box;
}

// The boxes laid end to end in [begin, end); none when one of them does not fit.
std::optional<std::vector<Box>> children(TagLib::IOStream& stream, offset_t begin, offset_t end) {
  std::vector<Box> boxes;
  for (offset_t at = begin; at + 8 <= end;) {
    const auto box = read_box(stream, at, end);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
    at = box->end();
  }
  return boxes;
}

// Whether meta, ilst and every item inside `udta` fit inside their parents.
bool sound_metadata(TagLib::IOStream& stream, const Box& udta) {
  const auto in_udta = children(stream, udta.body(), udta.end());
  if (!in_udta) return false;
  for (const Box& meta : *in_udta) {
    if (meta.type != "meta") continue;
    stream.seek(meta.body() + 4);
    const TagLib::ByteVector first = stream.readBlock(4);
    const std::string_view first_type(first.data(), first.size());
    bool full = true;
    for (std::string_view child : kMetaChildren) full = full && first_type != child;
    const auto in_meta = children(stream, meta.body() + (full ? 4 : 0), meta.end());
    if (!in_meta) return false;
    for (const Box& ilst : *in_meta) {
      if (ilst.type != "ilst") continue;
      const auto items = children(stream, ilst.body(), ilst.end());
      if (!items) return false;
      for (const Box& item : *items) {
        if (!children(stream, item.body(), item.end())) return false;
      }
    }
  }
  return true;
}

// The first moov box, when the boxes up to it fit in the file.
std::optional<Box> first_moov(TagLib::IOStream& stream) {
  const offset_t length = stream.length();
  // Box by box, so that a truncated box after the moov (a partial download) does not matter.
  for (offset_t at = 0; at + 8 <= length;) {
    const auto box = read_box(stream, at, length);
    if (!box) return std::nullopt;
    if (box->type == "moov") return box;
    at = box->end();
  }
  return std::nullopt;
}

}  // namespace

std::optional<offset_t> find_damaged_mp4_metadata(TagLib::IOStream& stream) {
  const auto moov = first_moov(stream);
  if (!moov) return std::nullopt;
  const auto in_moov = children(stream, moov->body(), moov->end());
  if (!in_moov) return std::nullopt;
  for (const Box& udta : *in_moov) {
    if (udta.type == "udta")
      return sound_metadata(stream, udta) ? std::nullopt : std::optional(udta.offset);
  }
  return std::nullopt;
}

bool cut_udta_to_moov(TagLib::IOStream& stream) {
  const auto moov = first_moov(stream);
  if (!moov) return false;
  for (offset_t at = moov->body(); at + 8 <= moov->end();) {
    const auto box = read_claim(stream, at, moov->end());
    const offset_t held = moov->end() - at;
    if (!box) return false;
    if (box->type == "udta") {
      if (box->size <= held) return false;
      stream.seek(box->wide ? at + 8 : at);
      stream.writeBlock(box->wide ? TagLib::ByteVector::fromLongLong(held)
                                  : TagLib::ByteVector::fromUInt(static_cast<unsigned int>(held)));
      return true;
    }
    if (box->size > held) return false;  // the udta, if any, lies inside a damaged box
    at = box->end();
  }
  return false;
}

void mask_as_free_box(TagLib::IOStream& stream, TagLib::offset_t offset) {
  stream.seek(offset + 4);
  stream.writeBlock("free");
}

}  // namespace quillmoor::tags
