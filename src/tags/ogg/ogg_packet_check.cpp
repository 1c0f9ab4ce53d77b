/*
 * Compares the comment pages of two versions of an Ogg stream: first which packets they hold, then
 * the bytes of each packet but the comment, then serial number and granule position. The first
 * difference found is the one reported.
 */
#include "tags/ogg/ogg_packet_check.h"

#include <string>

#include "tags/ogg/ogg_layout.h"

namespace quillmoor::tags {

Status check_ogg_packets_kept(ByteSource& before, ByteSource& after) {
  const OggCommentRegions regions = ogg_comment_regions(before, after);
  if (!regions.before) return Status::success();  // no comment pages: every byte was compared
  if (!regions.after) return Status::failure("the save would lose the Ogg stream's comment packet");
  const OggCommentRegion& old_pages = *regions.before;
  const OggCommentRegion& new_pages = *regions.after;
  // The loop below indexes both lists with one counter and skips one comment index, so the sizes
  // and comment positions have to match first.
  if (old_pages.packets.size() != new_pages.packets.size() ||
      old_pages.comment_at != new_pages.comment_at ||
      old_pages.last_continues != new_pages.last_continues ||
      old_pages.open_bytes != new_pages.open_bytes) {
    return Status::failure(
        "the save would change which packets the Ogg stream's comment pages hold");
  }
  for (std::size_t i = 0; i < old_pages.packets.size(); ++i) {
    if (i == old_pages.comment_at || old_pages.packets[i] == new_pages.packets[i]) continue;
    // Adding 1 before subtracting keeps the unsigned result from wrapping: with the comment at
    // index 1, index 0 gives packet 0 and index 2 gives packet 2.
    const std::size_t packet = i + 1 - old_pages.comment_at;  // the comment is packet 1
    return Status::failure("the save would change packet " + std::to_string(packet) +
                           " of the Ogg stream, which lies outside its tags");
  }
  if (old_pages.serial != new_pages.serial || old_pages.last_granule != new_pages.last_granule) {
    return Status::failure(
        "the save would change the stream serial number or the granule position of the Ogg "
        "stream's comment pages");
  }
  return Status::success();
}

}  // namespace quillmoor::tags
