/*
 * Decodes a still WebP image into packed RGB with libwebp. The features read from the header
 * decide the path: animations are refused, the size passes through allocate_image, an opaque image
 * is decoded straight into the result, and one with alpha goes through an RGBA buffer and is
 * blended with white.
 */
#include <webp/decode.h>

#include "image/decoders.h"

namespace quillmoor::image_detail {
namespace {

const char* status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "damaged bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature (animated WebP?)";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "truncated data";
    default:
      return "decoding failed";
  }
}

}  // namespace

Outcome<RgbImage> decode_webp(std::string_view data) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes, data.size(), &features);
  if (status != VP8_STATUS_OK)
    return Outcome<RgbImage>::failure(std::string("WebP: ") + status_text(status));
  if (features.has_animation)
    return Outcome<RgbImage>::failure("WebP: animated images are not supported");
  auto image = allocate_image(static_cast<std::uint64_t>(features.width),
                              static_cast<std::uint64_t>(features.height));
  if (!image.ok()) return image;
  auto& pixels = image.value().pixels;
  // Rows are packed without padding, so the stride times the height is exactly the size of
  // `pixels`.
  const int rgb_stride = features.width * 3;

  if (!features.has_alpha) {
    // The decoder returns null on failure and gives no status code, so damaged and truncated data
    // get the same message here.
    if (!WebPDecodeRGBInto(bytes, data.size(), pixels.data(), pixels.size(), rgb_stride)) {
      return Outcome<RgbImage>::failure("WebP: damaged bitstream");
    }
    return image;
  }
  // The RGB buffer holds three bytes a pixel, so a third of its size is the pixel count, and RGBA
  // needs four bytes for each.
  std::vector<std::uint8_t> rgba(pixels.size() / 3 * 4);
  if (!WebPDecodeRGBAInto(bytes, data.size(), rgba.data(), rgba.size(), features.width * 4)) {
    return Outcome<RgbImage>::failure("WebP: damaged bitstream");
  }
  // `i` steps over RGBA and `o` over RGB. A sample of 100 with alpha 128 becomes (12800 + 32385 +
  // 127) / 255 = 177, and alpha 0 gives pure white.
  for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
    for (int c = 0; c < 3; ++c) pixels[o + c] = over_white(rgba[i + c], rgba[i + 3]);
  }
  return image;
}

}  // namespace quillmoor::image_detail
