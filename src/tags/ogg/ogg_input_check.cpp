#include "tags/ogg/ogg_input_check.h"

#include <cstdint>
#include <string>

#include "tags/ogg/ogg_codec.h"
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
  // Both positions are known to be non-negative here, so the difference cannot overflow. For Opus,
  // positions 0 and 480312 with a skip of 312 leave 480000 frames, which is 10 seconds at 48000 a
  // second.
  const std::int64_t frames = last->granule_position - first->granule_position - skip;
  // A stream of one page ends here, since its first and last page are the same.
  if (frames <= 0) return Status::success();
  return check_length(static_cast<double>(frames), rate, static_cast<double>(file.size()));
}

// What TagLib times the stream by, from the first packet's first bytes.
Status check_span(ByteSource& file, OggCodec codec) {
  const auto timing = ogg_timing(ogg_packet_start(file, 0, 64), codec);
  if (!timing) return Status::success();
  return check_granule_span(file, timing->rate, timing->pre_skip);
}

// Whether the comment packet's fields, where TagLib finds the packet, wrap its position.
bool comment_fields_wrap_in(ByteSource& file, OggCodec codec) {
  const std::size_t mark = codec == OggCodec::vorbis ? kVorbisMark
                           : codec == OggCodec::opus ? kOpusMark
                                                     : kSpeexMark;
  OggPacket packet(file, 1);
  return packet.found() && vorbis_comment_fields_wrap(packet, ogg_comment_range(packet, mark));
}

}  // namespace

bool vorbis_comment_fields_wrap(ByteSource& source, const ByteRange& comment) {
  return walk_vorbis_fields(source, comment, [](const VorbisField&) { return true; }) ==
         VorbisFieldsEnd::wraps;
}

Status check_ogg_input(ByteSource& file, OggCodec codec, std::optional<bool> comment_fields_wrap) {
  if (Status timing = check_span(file, codec); !timing.ok()) return timing;
  const bool wraps =
      comment_fields_wrap ? *comment_fields_wrap : comment_fields_wrap_in(file, codec);
  return wraps ? Status::failure(kCommentParsedAgainAndAgain) : Status::success();
}

}  // namespace quillmoor::tags
