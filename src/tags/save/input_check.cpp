#include "tags/save/input_check.h"

#include "tags/ape/ape_input_check.h"
#include "tags/mp4/mp4_input_check.h"
#include "tags/ogg/ogg_input_check.h"
#include "tags/riff/riff_input_check.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

Status check_container(Container container, ByteSource& file) {
  switch (container) {
    case Container::ogg_vorbis:
      return check_vorbis_input(file);
    case Container::opus:
      return check_opus_input(file);
    case Container::speex:
      return check_speex_input(file);
    case Container::mp4:
      return check_mp4_input(file);
    case Container::ape:
      return check_ape_input(file);
    case Container::wav:
      return check_wav_input(file);
    case Container::aiff:
      return check_aiff_input(file);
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
