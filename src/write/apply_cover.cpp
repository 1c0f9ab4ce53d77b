/*
 * Swaps pictures in a tag according to how far the prepared cover can be relied on. The path
 * through it is prepare, build one picture, remove the old ones, add the new one.
 */
#include "write/apply_cover.h"

#include <utility>

#include "platform/log.h"
#include "write/cover_image.h"

namespace quillmoor {
namespace {

constexpr std::uint32_t kBrightColouredFish = 17;
constexpr std::uint32_t kLastStandardType = 20;

// Type 3 and type 20 match, 17 and 21 do not.
bool is_standard_type_but_fish(std::uint32_t type) {
  return type <= kLastStandardType && type != kBrightColouredFish;
}

}  // namespace

Status apply_cover(WritableTag& tag, std::string_view cover_path, std::string_view audio_path) {
  auto prepared = prepare_cover(cover_path, audio_path);
  if (!prepared.ok()) return Status::failure(prepared.error());
  if (!prepared.value()) return Status::success();
  CoverPicture& cover = *prepared.value();

  Picture picture;
  picture.picture_type = kPictureTypeFrontCover;
  // The kind is worked out before the next line moves the text away.
  picture.mime_kind = mime_kind_from_text(cover.mime);
  picture.mime_text = std::move(cover.mime);
  picture.data = std::move(cover.data);
  if (cover.checked) {
    // Removal has to come first, since the predicate matches the front cover type as well.
    tag.remove_pictures(is_standard_type_but_fish);
    tag.add_picture(picture);
    log_line("Cover set successfully");
  } else {
    tag.remove_pictures([](std::uint32_t type) { return type == kPictureTypeFrontCover; });
    tag.add_picture(picture);
    log_line("Cover set using unchecked fallback");
  }
  return Status::success();
}

}  // namespace quillmoor
