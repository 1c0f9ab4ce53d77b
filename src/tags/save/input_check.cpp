/*
 * Decides by container how much of a file TagLib may read. Ogg, MP4, WAV and AIFF files that fail
 * their check are refused outright, while FLAC and Monkey's Audio files are never refused here,
 * only read in part. Containers without a case of their own are read whole.
 */
#include "tags/save/input_check.h"

#include <optional>

#include "tags/ape/ape_input_check.h"
#include "tags/flac/flac_blocks.h"
#include "tags/mp4/mp4_input_check.h"
#include "tags/ogg/ogg_input_check.h"
#include "tags/riff/riff_input_check.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

using Result = Outcome<TagLibReading>;

Result whole_unless(const Status& status) {
  return status.ok() ? Result::success(TagLibReading::whole) : Result::failure(status.error());
}

}  // namespace

Outcome<TagLibReading> check_taglib_input(Container container, ByteSource& file,
                                          std::optional<bool> comment_fields_wrap) {
  switch (container) {
    case Container::ogg_vorbis:
      return whole_unless(check_ogg_input(file, OggCodec::vorbis, comment_fields_wrap));
    case Container::opus:
      return whole_unless(check_ogg_input(file, OggCodec::opus, comment_fields_wrap));
    case Container::speex:
      return whole_unless(check_ogg_input(file, OggCodec::speex, comment_fields_wrap));
    case Container::flac:
      // Walks the comment only when the caller has not already done so. A file without a comment
      // block yields false, as the walk is then skipped, so the optional holds a value from here
      // on.
      if (!comment_fields_wrap) {
        const auto comment = flac_comment_block_range(file);
        comment_fields_wrap = comment && vorbis_comment_fields_wrap(file, *comment);
      }
      return Result::success(*comment_fields_wrap ? TagLibReading::without_comment
                                                  : TagLibReading::whole);
    case Container::mp4:
      return whole_unless(check_mp4_input(file));
    case Container::ape:  // the APE tag at the end is read without the header
      // The reason for the failed check is dropped: the tags can still be read, so the outcome is
      // a success with a narrower reading.
      return Result::success(check_ape_input(file).ok() ? TagLibReading::whole
                                                        : TagLibReading::tags_only);
    case Container::wav:
      return whole_unless(check_wav_input(file));
    case Container::aiff:
      return whole_unless(check_aiff_input(file));
    default:
      return Result::success(TagLibReading::whole);
  }
}

}  // namespace quillmoor::tags
