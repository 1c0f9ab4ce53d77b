/*
 * Decodes a JPEG with TurboJPEG into packed RGB. The header is read first, so allocate_image can
 * refuse the dimensions before any pixel is decoded. Most colour spaces are then written straight
 * into the image, while CMYK and YCCK go through a temporary four-channel buffer and are converted
 * here.
 */
#include <turbojpeg.h>

#include <memory>

#include "image/decoders.h"

namespace quillmoor::image_detail {
namespace {

Outcome<RgbImage> jpeg_failure(tjhandle handle) {
  return Outcome<RgbImage>::failure(std::string("JPEG: ") + tjGetErrorStr2(handle));
}

}  // namespace

Outcome<RgbImage> decode_jpeg(std::string_view data) {
  // The handle is destroyed on every return path. Error texts are read from it, so jpeg_failure
  // must run while it is still alive.
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return Outcome<RgbImage>::failure(std::string("JPEG: ") + tjGetErrorStr2(nullptr));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes, data.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    return jpeg_failure(handle.get());
  }
  auto image =
      allocate_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  if (!image.ok()) return image;
  auto& pixels = image.value().pixels;

  if (colorspace != TJCS_CMYK && colorspace != TJCS_YCCK) {
    // The pitch of 0 means rows without padding, which matches the three bytes a pixel that
    // allocate_image reserved.
    if (tjDecompress2(handle.get(), bytes, data.size(), pixels.data(), width, 0, height, TJPF_RGB,
                      0) != 0) {
      return jpeg_failure(handle.get());
    }
    return image;
  }
  // TurboJPEG gives CMYK images only as CMYK; they are stored inverted (the Adobe convention).
  std::vector<std::uint8_t> cmyk(pixels.size() / 3 * 4);
  if (tjDecompress2(handle.get(), bytes, data.size(), cmyk.data(), width, 0, height, TJPF_CMYK,
                    0) != 0) {
    return jpeg_failure(handle.get());
  }
  // Stored inverted, 255 means no ink, so colour times black gives the RGB sample directly: 200
  // with k 128 gives (25600 + 127) / 255 = 100, and k 0 gives black.
  for (std::size_t i = 0, o = 0; i < cmyk.size(); i += 4, o += 3) {
    const unsigned k = cmyk[i + 3];
    for (int c = 0; c < 3; ++c)
      pixels[o + c] = static_cast<std::uint8_t>((cmyk[i + c] * k + 127) / 255);
  }
  return image;
}

}  // namespace quillmoor::image_detail
