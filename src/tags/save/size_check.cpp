/*
 * Measures how far a save has outgrown the old file, working from the new version's layout. The
 * tag ranges give the bytes written, the container's own walk gives how many of those are padding,
 * and the file may grow by the rest plus one usual padding per area that pads. Of the old version
 * only the size is read.
 */
#include "tags/save/size_check.h"

#include <algorithm>
#include <string>

#include "tags/flac/flac_layout.h"
#include "tags/mp4/mp4_layout.h"
#include "tags/mpeg/id3_layout.h"
#include "tags/riff/riff_layout.h"

namespace quillmoor::tags {
namespace {

// APE tags have no padding; an Ogg comment's padding is our own save's (ogg/ogg_comment_save.h),
// and counts as the tag's.
TagPadding padding_of(Container container, ByteSource& version) {
  switch (container) {
    case Container::mpeg:
    case Container::aac:
      return id3v2_padding_at_start(version);
    case Container::wav:
    case Container::aiff:
      return riff_padding(version);
    case Container::flac:
      return flac_padding(version);
    case Container::mp4:
      return mp4_padding(version);
    default:
      return {};
  }
}

}  // namespace

Status check_save_size(Container container, ByteSource& before, ByteSource& after,
                       const std::vector<ByteRange>& after_ranges) {
  const std::uint64_t old_size = before.size(), new_size = after.size();
  // A version that did not grow passes without a walk, and the subtraction further down cannot
  // wrap.
  if (new_size <= old_size) return Status::success();
  std::uint64_t written = 0;
  for (const ByteRange& range : after_ranges) written += range.length;
  const TagPadding padding = padding_of(container, after);
  // The min keeps this unsigned subtraction from wrapping. With 5000 bytes written, 3000 of them
  // padding in one area, tags is 2000 and the file may grow by up to 3024.
  const std::uint64_t tags = written - std::min(padding.bytes, written);
  const std::uint64_t allowed_padding = kUsualPadding * padding.areas;
  if (new_size - old_size <= tags + allowed_padding) return Status::success();
  return Status::failure("the new version would have " + std::to_string(new_size) +
                         " bytes, more than the old one's " + std::to_string(old_size) +
                         " with its new tags' " + std::to_string(tags) + " bytes and " +
                         std::to_string(allowed_padding) + " bytes of padding");
}

}  // namespace quillmoor::tags
