#include "tags/mp4/mp4_walk.h"

#include <string_view>

#include "tags/mp4/mp4_boxes.h"

namespace quillmoor::tags {
namespace {

using Visit = std::function<void(const Mp4Box& box, const std::vector<Mp4Box>& path)>;

class Walk {
 public:
  Walk(ByteSource& file, const Visit& visit) : file_(file), size_(file.size()), visit_(visit) {}

  void run() {
    for (std::uint64_t offset = 0; offset < size_;) {
      const std::uint64_t length = walk_box(offset);
      if (length == 0) break;
      offset += length;
    }
  }

 private:
  // The length of the box at `offset`, 0 where TagLib stops parsing.
  std::uint64_t walk_box(std::uint64_t offset) {
    if (path_.size() > kMaxMp4Depth) return 0;
    const std::optional<Mp4Box> found = mp4_box_at(file_, offset);
    if (!found) return 0;
    const Mp4Box& box = *found;
    visit_(box, path_);
    if (!is_mp4_container(box.name)) return box.length;

    std::uint64_t child = offset + box.header_length;
    if (box.name == "meta") {
      const std::string first = file_.read(child, 8);
      if (!is_mp4_meta_child(first.size() == 8 ? first.substr(4) : "")) child += 4;
    } else if (box.name == "stsd") {
      child += 8;
    }
    path_.push_back(box);
    while (child < offset + box.length) {
      const std::uint64_t length = walk_box(child);
      if (length == 0) break;
      child += length;
    }
    path_.pop_back();
    return box.length;
  }

  ByteSource& file_;
  const std::uint64_t size_;
  const Visit& visit_;
  std::vector<Mp4Box> path_;
};

}  // namespace

std::optional<Mp4Box> mp4_box_at(ByteSource& file, std::uint64_t offset) {
  const std::uint64_t size = file.size();
  const std::string header = file.read(offset, 16);
  if (header.size() < 8) return std::nullopt;
  Mp4Box box{offset, 8, big_endian(std::string_view(header).substr(0, 4)), header.substr(4, 4)};
  if (box.length == 0) {
    box.length = size - offset;
  } else if (box.length == 1) {
    if (header.size() < 16) return std::nullopt;
    box.length = big_endian(std::string_view(header).substr(8, 8));
    box.header_length = 16;
  }
  if (box.length < box.header_length || box.length > size - offset) return std::nullopt;
  return box;
}

void walk_mp4(ByteSource& file, const Visit& visit) { Walk(file, visit).run(); }

}  // namespace quillmoor::tags
