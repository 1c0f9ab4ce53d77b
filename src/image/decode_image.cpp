/*
 * Recognises an image by its leading bytes and hands the whole data to the matching decoder.
 * allocate_image is the shared gate through which the decoders get their RGB buffer, three bytes a
 * pixel, so the size limit holds for every format.
 */
#include <new>

#include "image/decoders.h"

namespace quillmoor {
namespace image_detail {

Outcome<RgbImage> allocate_image(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return Outcome<RgbImage>::failure("the image has no pixels");
  // Each side is checked before the product, which is then at most 10^16 and cannot wrap 64 bits.
  if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
    return Outcome<RgbImage>::failure("the image is too large (" + std::to_string(width) + "x" +
                                      std::to_string(height) + " pixels)");
  }
  RgbImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels.resize(width * height * 3);
  return Outcome<RgbImage>::success(std::move(image));
}

}  // namespace image_detail

namespace {

// Whether `text` stands at `offset` of the data (which may be shorter than that).
bool has_at(std::string_view data, std::size_t offset, std::string_view text) {
  // substr throws when the offset lies past the end, hence the size test first; a tail that is too
  // short simply compares unequal.
  return data.size() >= offset && data.substr(offset, text.size()) == text;
}

}  // namespace

Outcome<RgbImage> decode_image(std::string_view data) {
  try {
    if (has_at(data, 0, "\x89PNG\r\n\x1a\n")) return image_detail::decode_png(data);
    if (has_at(data, 0, "\xff\xd8\xff")) return image_detail::decode_jpeg(data);
    // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so they are not
    // compared.
    if (has_at(data, 0, "RIFF") && has_at(data, 8, "WEBP")) {
      return image_detail::decode_webp(data);
    }
    return Outcome<RgbImage>::failure("unsupported image format (only WebP, PNG and JPEG decode)");
  } catch (const std::bad_alloc&) {
    return Outcome<RgbImage>::failure("out of memory while decoding the image");
  }
}

}  // namespace quillmoor
