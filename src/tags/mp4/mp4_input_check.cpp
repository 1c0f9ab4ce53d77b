#include "tags/mp4/mp4_input_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/mp4/mp4_walk.h"
#include "tags/toolkit/int_properties.h"

namespace quillmoor::tags {
namespace {

// The data, mean and name boxes of each item of an ilst tag carry a type, which TagLib keeps in
// an enum whose values end at 255. TagLib reads an item's children from the eighth byte on (also
// after a 64-bit size), and a type cut short by the item's end from the bytes that are left.
std::optional<std::string> item_type_damage(ByteSource& file, const Mp4Box& item) {
  const std::uint64_t end = item.offset + item.length;
  for (std::uint64_t at = item.offset + 8; at + 8 <= end;) {
    const std::string header = file.read(at, std::min<std::uint64_t>(12, end - at));
    if (header.size() < 8) break;
    const std::uint64_t length = big_endian(std::string_view(header).substr(0, 4));
    const std::string name = header.substr(4, 4);
    const std::uint64_t type = big_endian(std::string_view(header).substr(8));
    if (length < 12 || length > 0x7fffffff) break;  // where TagLib stops reading the item
    if ((name == "data" || name == "mean" || name == "name") && type > 255) {
      return "the item at byte " + std::to_string(item.offset) + " has a " + name +
             " box of type " + std::to_string(type) + ", which no MP4 type has";
    }
    at += length;
  }
  return std::nullopt;
}

// TagLib takes an MP4's length in milliseconds, an int, from the media header of the first
// audio track of the first moov (from the movie header where that gives none). The tracks are
// looked at as TagLib looks at them: the first mdia of each, its first hdlr and mdhd, and no
// further than a track without a handler.
class Mp4LengthBoxes {
 public:
  void visit(const Mp4Box& box, const std::vector<Mp4Box>& path) {
    if (path.empty()) {
      if (box.name == "moov" && !moov_) moov_ = box.offset;
      return;
    }
    if (path[0].offset != moov_) return;
    if (path.size() == 1) {
      if (box.name == "mvhd" && !movie_header_) movie_header_ = box;
      if (box.name == "trak") tracks_.emplace_back();
      return;
    }
    if (tracks_.empty() || path[1].name != "trak") return;
    Track& track = tracks_.back();
    if (path.size() == 2 && box.name == "mdia" && !track.media) track.media = box.offset;
    if (path.size() != 3 || path[2].offset != track.media) return;
    if (box.name == "hdlr" && !track.handler) track.handler = box;
    if (box.name == "mdhd" && !track.media_header) track.media_header = box;
  }

  Status check(ByteSource& file) const {
    const auto read_box = [&](const Mp4Box& box, std::size_t length) {
      return file.read(box.offset, std::min<std::uint64_t>(box.length, length));
    };
    const Track* audio = nullptr;
    for (const Track& track : tracks_) {
      if (!track.handler) break;
      if (const std::string handler = read_box(*track.handler, 20);
          handler.size() == 20 && handler.compare(16, 4, "soun") == 0) {
        audio = &track;
        break;
      }
    }
    if (!audio || !audio->media_header) return Status::success();
    const std::string media = read_box(*audio->media_header, 44);
    const std::string_view header(media);
    double unit = 0, length = 0;
    if (header.size() > 8 && header[8] == 1) {
      if (header.size() < 44) return Status::success();
      unit = static_cast<double>(big_endian(header.substr(28, 4)));
      length = static_cast<double>(static_cast<std::int64_t>(big_endian(header.substr(32, 8))));
    } else {
      if (header.size() < 32) return Status::success();
      unit = static_cast<double>(big_endian(header.substr(20, 4)));
      length = static_cast<double>(big_endian(header.substr(24, 4)));
    }
    if (length == 0 && movie_header_) {
      if (const std::string movie = read_box(*movie_header_, 28); movie.size() >= 28) {
        unit = static_cast<double>(big_endian(std::string_view(movie).substr(20, 4)));
        length = static_cast<double>(big_endian(std::string_view(movie).substr(24, 4)));
      }
    }
    if (unit > 0 && length > 0 && !fits_int(length * 1000.0 / unit + 0.5)) {
      return Status::failure("the audio track claims " + std::to_string(length / unit) +
                             " seconds, beyond what its length can hold");
    }
    return Status::success();
  }

 private:
  struct Track {
    std::optional<std::uint64_t> media;
    std::optional<Mp4Box> handler, media_header;
  };
  std::optional<std::uint64_t> moov_;
  std::optional<Mp4Box> movie_header_;
  std::vector<Track> tracks_;
};

}  // namespace

// Both MP4 checks from one walk over the boxes.
Status check_mp4_input(ByteSource& file) {
  std::optional<std::string> damage;
  Mp4LengthBoxes length_boxes;
  walk_mp4(file, Mp4WalkEnd::past_damage, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    if (!damage && !path.empty() && path.back().name == "ilst") {
      damage = item_type_damage(file, box);
    }
    length_boxes.visit(box, path);
  });
  if (damage) return Status::failure(*damage);
  return length_boxes.check(file);
}

}  // namespace quillmoor::tags
