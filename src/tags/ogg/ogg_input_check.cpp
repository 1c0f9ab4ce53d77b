#include "tags/ogg/ogg_input_check.h"

#include <cstdint>
#include <string>

#include "tags/ogg/ogg_pages.h"
#include "tags/ogg/vorbis_fields.h"
#include "tags/toolkit/int_properties.h"

namespace quillmoor::tags {
namespace {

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

Status check_vorbis_span(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 28);
  if (header.size() < 28 || header.compare(0, 7, "\x01vorbis") != 0) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(12, 4))), 0);
}

Status check_opus_span(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 12);
  if (header.size() < 12 || header.compare(0, 8, "OpusHead") != 0) return Status::success();
  const auto pre_skip = static_cast<std::int64_t>(little_endian(header.substr(10, 2)));
  return check_granule_span(file, 48000.0, pre_skip);
}

Status check_speex_span(ByteSource& file) {
  const std::string header = ogg_packet_start(file, 0, 64);
  if (header.size() < 64) return Status::success();
  return check_granule_span(file, static_cast<double>(little_endian(header.substr(36, 4))), 0);
}

// The comment packet's fields, where TagLib finds the packet.
Status check_comment_packet(ByteSource& file, std::size_t mark) {
  OggPacket packet(file, 1);
  return packet.found() ? check_vorbis_comment(packet, ogg_comment_range(packet, mark))
                        : Status::success();
}

Status check_stream(ByteSource& file, Status (*span)(ByteSource&), std::size_t mark) {
  Status status = span(file);
  return status.ok() ? check_comment_packet(file, mark) : status;
}

}  // namespace

Status check_vorbis_comment(ByteSource& source, const ByteRange& comment) {
  if (walk_vorbis_fields(source, comment, [](const VorbisField&) { return true; })) {
    return Status::success();
  }
  return Status::failure(
      "a Vorbis comment field's length wraps past 4 GiB, which would have the tag library parse "
      "the comment again and again");
}

Status check_vorbis_input(ByteSource& file) {
  return check_stream(file, check_vorbis_span, kVorbisMark);
}

Status check_opus_input(ByteSource& file) { return check_stream(file, check_opus_span, kOpusMark); }

Status check_speex_input(ByteSource& file) {
  return check_stream(file, check_speex_span, kSpeexMark);
}

}  // namespace quillmoor::tags
