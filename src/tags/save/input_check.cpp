#include "tags/save/input_check.h"

#include "tags/ape/ape_input_check.h"
#include "tags/flac/flac_blocks.h"
#include "tags/mp4/mp4_input_check.h"
#include "tags/ogg/ogg_input_check.h"
#include "tags/riff/riff_input_check.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

Outcome<TagLibReading> check_taglib_input(Container container, ByteSource& file) {
  using Result = Outcome<TagLibReading>;
  const auto whole_unless = [](const Status& status) {
    return status.ok() ? Result::success(TagLibReading::whole) : Result::failure(status.error());
  };
  switch (container) {
    case Container::ogg_vorbis:
      return whole_unless(check_vorbis_input(file));
    case Container::opus:
      return whole_unless(check_opus_input(file));
    case Container::speex:
      return whole_unless(check_speex_input(file));
    case Container::flac:
      if (const auto comment = flac_comment_block_range(file);
          comment && !check_vorbis_comment(file, *comment).ok()) {
        return Result::success(TagLibReading::without_comment);
      }
      return Result::success(TagLibReading::whole);
    case Container::mp4:
      return whole_unless(check_mp4_input(file));
    case Container::ape:  // the APE tag at the end is read without the header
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
