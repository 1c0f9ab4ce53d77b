#include "tags/input_check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tags/byte_source.h"
#include "tags/mp4_walk.h"
#include "tags/ogg_pages.h"
#include "tags/riff_chunks.h"

namespace quillmoor::tags {
namespace {

bool fits_int(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// TagLib's int length (ms) and bitrate of `frames` samples at `rate` over `size` bytes.
Status check_length(double frames, double rate, double size) {
  const double length = frames * 1000.0 / rate;
  if (fits_int(length + 0.5) && fits_int(size * 8.0 / length + 0.5)) {
    return Status::success();
  }
  return Status::failure("the stream claims " + std::to_string(frames) + " samples at " +
                         std::to_string(rate) + " Hz, beyond what its length can hold");
}

// An Ogg stream's length from the granule positions of its first and last pages, less `skip`.
Status check_granule_span(ByteSource& file, double rate, std::int64_t skip) {
  const auto first_offset = find(file, "OggS", 0);
  const auto last_offset = rfind(file, "OggS");
  if (!first_offset || !last_offset) return Status::success();
  const auto first = ogg_page(file, *first_offset);
  const auto last = ogg_page(file, *last_offset);
  if (!first || !last || first->granule_position < 0 || last->granule_position < 0 || rate <= 0) {
    return Status::success();
  }
  const std::int64_t frames = last->granule_position - first->granule_position - skip;
  if (frames <= 0) return Status::success();
  return check_length(static_cast<double>(frames), rate, static_cast<double>(file.size()));
}

Status check_vorbis(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 28);
  if (header.size() < 28 || header.compare(0, 7, "\x01vorbis") != 0) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(12, 4))), 0);
}

Status check_opus(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 12);
  if (header.size() < 12 || header.compare(0, 8, "OpusHead") != 0) return Status::success();
  const auto pre_skip = static_cast<std::int64_t>(little_endian(header.substr(10, 2)));
  return check_granule_span(file, 48000.0, pre_skip);
}

Status check_speex(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 64);
  if (header.size() < 64) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(36, 4))), 0);
}

// TagLib's APE bitrate divides a stream length that its tag offsets can make as large as
// 2^32 + 2^29 bytes beyond the file, in either direction.
constexpr double kApeStreamLengthBound = 4831838208.0;

// The frame count and sample rate TagLib reads from a Monkey's Audio header at `offset`, if there
// is one: 0 frames where TagLib reads none.
std::optional<std::pair<std::uint32_t, std::int32_t>> ape_frames(ByteSource& file,
                                                                 std::uint64_t offset) {
  const std::string start = file.read(offset, 6);
  if (start.size() < 6 || start.compare(0, 4, "MAC ") != 0) return std::nullopt;
  const auto version = little_endian(start.substr(4, 2));
  std::uint32_t frames = 0, blocks_per_frame = 0, final_blocks = 0;
  std::int32_t rate = 0;
  if (version >= 3980) {
    const std::string descriptor = file.read(offset + 8, 44);
    if (descriptor.size() < 44) return std::make_pair(0u, 0);
    // TagLib skips the descriptor's length less 52, as an unsigned int.
    const std::uint32_t skip =
        static_cast<std::uint32_t>(little_endian(descriptor.substr(0, 4))) - 52;
    const std::string header = file.read(offset + 52 + skip, 24);
    if (header.size() < 24) return std::make_pair(0u, 0);
    rate = static_cast<std::int32_t>(little_endian(header.substr(20, 4)));
    frames = static_cast<std::uint32_t>(little_endian(header.substr(12, 4)));
    blocks_per_frame = static_cast<std::uint32_t>(little_endian(header.substr(4, 4)));
    final_blocks = static_cast<std::uint32_t>(little_endian(header.substr(8, 4)));
  } else {
    const std::string header = file.read(offset + 6, 26);
    if (header.size() < 26) return std::make_pair(0u, 0);
    const auto level = little_endian(header.substr(0, 2));
    blocks_per_frame = version >= 3950                                         ? 73728 * 4
                       : version >= 3900 || (version >= 3800 && level == 4000) ? 73728
                                                                               : 9216;
    rate = static_cast<std::int32_t>(little_endian(header.substr(6, 4)));
    frames = static_cast<std::uint32_t>(little_endian(header.substr(18, 4)));
    final_blocks = static_cast<std::uint32_t>(little_endian(header.substr(22, 4)));
  }
  if (frames == 0) return std::make_pair(0u, rate);
  return std::make_pair((frames - 1) * blocks_per_frame + final_blocks, rate);
}

// The length of an ID3v2 tag at the start of the file as TagLib reads it (10 where its size
// bytes are damaged), 0 without one.
std::uint64_t id3v2_length(ByteSource& file) {
  const std::string header = file.read(0, 10);
  if (header.compare(0, 3, "ID3") != 0) return 0;
  if (header.size() < 10) return 10;
  std::uint64_t size = 0;
  for (const char c : header.substr(6, 4)) {
    if (c & 0x80) return 10;
    size = size << 7 | static_cast<unsigned char>(c);
  }
  return size + 10 + ((header[5] & 0x10) ? 10 : 0);
}

// TagLib reads the header after an ID3v2 tag at the start, or else at the first "MAC " from
// there on; where that search finds none, six bytes further on. Each such place is checked.
Status check_ape(ByteSource& file) {
  const std::uint64_t start = id3v2_length(file);
  std::vector<std::uint64_t> offsets = {start, start + 6};
  if (const auto found = find(file, "MAC ", start)) offsets.push_back(*found);
  for (const std::uint64_t offset : offsets) {
    const auto frames = ape_frames(file, offset);
    if (!frames || frames->first == 0 || frames->second <= 0) continue;
    if (const Status status =
            check_length(frames->first, frames->second, kApeStreamLengthBound + file.size());
        !status.ok()) {
      return status;
    }
  }
  return Status::success();
}

// The data of the first chunk named `name`, up to `length` bytes.
std::string first_chunk_data(ByteSource& file, const std::vector<RiffChunk>& chunks,
                             std::string_view name, std::size_t length) {
  for (const RiffChunk& chunk : chunks) {
    if (chunk.name == name)
      return file.read(chunk.offset, std::min<std::size_t>(chunk.size, length));
  }
  return {};
}

// The audio chunk's length as TagLib counts it: the first one whose size and padding add up to
// more than zero as an unsigned int.
double riff_stream_length(const std::vector<RiffChunk>& chunks, std::string_view name) {
  for (const RiffChunk& chunk : chunks) {
    const std::uint32_t length = chunk.size + chunk.padding;
    if (chunk.name == name && length != 0) return length;
  }
  return 0;
}

// An 80-bit extended float as TagLib reads it (infinities and NaNs as 0).
long double extended_float(std::string_view bytes) {
  const auto exponent = static_cast<int>(big_endian(bytes.substr(0, 2)) & 0x7fff);
  const std::uint64_t fraction = big_endian(bytes.substr(2, 8));
  if ((exponent == 0 && fraction == 0) || exponent == 0x7fff) return 0;
  const long double value = std::ldexp(static_cast<long double>(fraction), exponent - 16383 - 63);
  return (bytes[0] & 0x80) ? -value : value;
}

// TagLib rounds an AIFF's sample rate to an int, then takes the length from the rate as stored.
Status check_aiff(ByteSource& file) {
  const auto chunks = riff_chunks(file, true);
  const std::string common = first_chunk_data(file, chunks, "COMM", 18);
  const double stream = riff_stream_length(chunks, "SSND");
  if (common.size() < 18 || stream == 0) return Status::success();
  const double frames = static_cast<double>(big_endian(std::string_view(common).substr(2, 4)));
  const long double rate = extended_float(std::string_view(common).substr(8, 10));
  if (rate < 1.0) return Status::success();
  // Compared as stored: an 80-bit rate can lie beyond the range of a double.
  if (rate + 0.5L >= 2147483648.0L) {
    return Status::failure("the stream claims a sample rate of 2^31 Hz or more, beyond any rate");
  }
  if (frames == 0) return Status::success();
  return check_length(frames, static_cast<double>(rate), stream);
}

constexpr int kWavPcm = 1;
constexpr int kWavFloat = 3;

// TagLib's WAV length comes from the frame count (the fact chunk's, or the data chunk's length
// in whole frames) at the sample rate, or else from the data length at the byte rate.
Status check_wav(ByteSource& file) {
  const auto chunks = riff_chunks(file, false);
  const std::string format_data = first_chunk_data(file, chunks, "fmt ", 40);
  const double stream = riff_stream_length(chunks, "data");
  if (format_data.size() < 16 || stream == 0) return Status::success();
  const std::string_view format_bytes(format_data);
  const auto field16 = [&](std::size_t at) {
    return static_cast<std::int16_t>(little_endian(format_bytes.substr(at, 2)));
  };
  std::uint32_t total_samples = 0;
  for (const RiffChunk& chunk : chunks) {
    if (chunk.name != "fact") continue;
    total_samples = static_cast<std::uint32_t>(
        little_endian(file.read(chunk.offset, std::min<std::uint32_t>(chunk.size, 4))));
    if (total_samples != 0) break;
  }
  int format = field16(0);
  if ((format & 0xffff) == 0xfffe) {
    if (format_data.size() != 40) return Status::success();
    format = field16(24);
  }
  if (format != kWavPcm && format != kWavFloat && total_samples == 0) return Status::success();
  const int channels = field16(2);
  const auto rate = static_cast<std::int32_t>(little_endian(format_bytes.substr(4, 4)));
  const int bits = field16(14);
  double frames = 0;
  if (format != kWavPcm && (format != kWavFloat || total_samples != 0)) {
    frames = total_samples;
  } else if (channels > 0 && bits > 0) {
    frames = static_cast<std::uint32_t>(stream) /
             static_cast<std::uint32_t>(channels * ((bits + 7) / 8));
  }
  if (frames > 0 && rate > 0) return check_length(frames, rate, stream);
  const double byte_rate = static_cast<double>(little_endian(format_bytes.substr(8, 4)));
  if (byte_rate > 0 && !fits_int(stream * 1000.0 / byte_rate + 0.5)) {
    return Status::failure("the stream claims " + std::to_string(stream) + " bytes at " +
                           std::to_string(byte_rate) +
                           " bytes a second, beyond what its length can hold");
  }
  return Status::success();
}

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

// Both MP4 checks from one walk over the boxes.
Status check_mp4(ByteSource& file) {
  std::optional<std::string> damage;
  Mp4LengthBoxes length_boxes;
  walk_mp4(file, [&](const Mp4Box& box, const std::vector<Mp4Box>& path) {
    if (!damage && !path.empty() && path.back().name == "ilst") {
      damage = item_type_damage(file, box);
    }
    length_boxes.visit(box, path);
  });
  if (damage) return Status::failure(*damage);
  return length_boxes.check(file);
}

Status check_container(Container container, ByteSource& file) {
  switch (container) {
    case Container::ogg_vorbis:
      return check_vorbis(file);
    case Container::opus:
      return check_opus(file);
    case Container::speex:
      return check_speex(file);
    case Container::mp4:
      return check_mp4(file);
    case Container::ape:
      return check_ape(file);
    case Container::wav:
      return check_wav(file);
    case Container::aiff:
      return check_aiff(file);
    default:
      return Status::success();
  }
}

}  // namespace

Status check_taglib_input(Container container, TagLib::IOStream& stream) {
  const TagLib::offset_t position = stream.tell();
  StreamBytes bytes(stream);
  const Status status = check_container(container, bytes);
  stream.seek(position);
  return status;
}

}  // namespace quillmoor::tags
