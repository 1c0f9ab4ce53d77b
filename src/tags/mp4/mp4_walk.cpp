/*
 * Walks the boxes depth first, reading one header at a time and reporting a box before descending
 * into it. The recursion shares a stack of the enclosing containers and a flag that, once set by
 * damage, ends every level. The item list search is a visitor on that same walk, remembering which
 * box it chose at each level.
 */
#include "tags/mp4/mp4_walk.h"

#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "tags/mp4/mp4_boxes.h"

namespace quillmoor::tags {
namespace {

class Walk {
 public:
  Walk(ByteSource& file, Mp4WalkEnd end, const Mp4Visit& visit, const Mp4DamageVisit& damaged)
      : file_(file), size_(file.size()), end_(end), visit_(visit), damaged_(damaged) {}

  // As TagLib, the top level only where a header fits; inside a box, up to its end.
  void run() {
    // Fewer than 8 bytes left at the top level end the walk quietly, without a damage report. Each
    // accepted box is at least 8 bytes long, so the offset always advances.
    for (std::uint64_t offset = 0; offset + 8 <= size_;) {
      const std::optional<std::uint64_t> next = walk_box(offset);
      if (!next) break;
      offset = *next;
    }
  }

 private:
  // Where the walk goes on after the box at `offset` (after its last child, for a box TagLib
  // descends into); none where it ends.
  std::optional<std::uint64_t> walk_box(std::uint64_t offset) {
    // Checked before the header is read, which bounds the recursion; the reported box therefore
    // has an offset but no name.
    if (path_.size() > kMaxMp4Depth) return damage(Mp4Damage::Kind::too_deep, {offset, 8, 0, {}});
    const Mp4Header header = read_mp4_header(file_, offset);
    if (header.damage) return damage(*header.damage, header.box);
    const Mp4Box& box = header.box;
    visit_(box, path_);
    if (!is_mp4_container(box.name)) return offset + box.length;

    std::uint64_t child = offset + box.header_length;
    if (box.name == "meta") {
      const std::string first = file_.read(child, 8);
      // For a meta at 100 with an 8-byte header, children start at 108 if bytes 112 to 115 name a
      // known child, else at 112, past version and flags.
      if (!is_mp4_meta_child(first.size() == 8 ? first.substr(4) : "")) child += 4;
    } else if (box.name == "stsd") {
      child += 8;
    }
    path_.push_back(box);
    while (child < offset + box.length) {
      const std::optional<std::uint64_t> next = walk_box(child);
      if (!next) {
        // Resumes at the parent's own end, since a damaged child gives no usable length.
        child = offset + box.length;
        break;
      }
      child = *next;
    }
    path_.pop_back();
    if (ended_) return std::nullopt;
    // May lie past the box's end: a box from 100 to 200 whose last child spans 180 to 230 returns
    // 230.
    return child;
  }

  std::nullopt_t damage(Mp4Damage::Kind kind, const Mp4Box& box) {
    if (damaged_) damaged_(Mp4Damage{kind, box}, path_);
    if (end_ == Mp4WalkEnd::with_taglib) ended_ = true;
    return std::nullopt;
  }

  ByteSource& file_;
  const std::uint64_t size_;
  const Mp4WalkEnd end_;
  const Mp4Visit& visit_;
  const Mp4DamageVisit& damaged_;
  std::vector<Mp4Box> path_;
  bool ended_ = false;
};

}  // namespace

Mp4Header read_mp4_header(ByteSource& file, std::uint64_t offset) {
  const std::uint64_t size = file.size();
  Mp4Box box{offset, 8, 0, {}};
  const std::string header = file.read(offset, 16);
  if (header.size() < 8) return {box, Mp4Damage::Kind::unreadable};
  box.name = header.substr(4, 4);
  box.length = big_endian(std::string_view(header).substr(0, 4));
  if (box.length == 0) {
    box.length = size - offset;
  } else if (box.length == 1) {
    // As TagLib reads a 64-bit size: signed, from what is left of the file where that is less.
    const std::string_view size64 = std::string_view(header).substr(8);
    box.length = big_endian(size64);
    box.header_length = 8 + size64.size();
    // Negative as a signed number; zero makes the check below report it as unreadable, as the zero
    // case above is already past.
    if (box.length > std::numeric_limits<std::int64_t>::max()) box.length = 0;
  }
  if (box.length < 8) return {box, Mp4Damage::Kind::unreadable};
  // Subtracting avoids the overflow that adding a huge length to the offset could cause.
  if (box.length > size - offset) return {box, Mp4Damage::Kind::past_end};
  return {box, std::nullopt};
}

void walk_mp4(ByteSource& file, Mp4WalkEnd end, const Mp4Visit& visit,
              const Mp4DamageVisit& damaged) {
  Walk(file, end, visit, damaged).run();
}

void walk_taglib_ilst_items(
    ByteSource& file, const std::function<void(const Mp4Box& item, const Mp4Box& moov)>& visit) {
  constexpr std::array<std::string_view, 4> kPath = {"moov", "udta", "meta", "ilst"};
  std::vector<std::uint64_t> chosen;  // the offsets of the boxes on that path found so far
  walk_mp4(file, Mp4WalkEnd::with_taglib, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    if (path.size() > chosen.size()) return;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i].offset != chosen[i]) return;
    }
    if (path.size() < kPath.size()) {
      // Equal sizes mean this level has no choice yet, so a second udta in the moov is passed over
      // even if the first held no meta.
      if (path.size() == chosen.size() && box.name == kPath[path.size()]) {
        chosen.push_back(box.offset);
      }
    } else {
      visit(box, path.front());
    }
  });
}

}  // namespace quillmoor::tags
