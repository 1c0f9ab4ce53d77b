/*
 * Checks the pixel buffer, compresses it with TurboJPEG and copies the result into a string; each
 * failure comes back as a failed outcome.
 */
#include <turbojpeg.h>

#include <memory>
#include <new>

#include "image/image.h"

namespace quillmoor {

Outcome<std::string> encode_jpeg(const RgbImage& image, int quality) {
  // The size test guards the raw pointer passed on below: a 2x2 image must hold exactly 12 bytes.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 3) {
    return Outcome<std::string>::failure("JPEG: the image has no pixels or the wrong buffer size");
  }
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle)
    return Outcome<std::string>::failure(std::string("JPEG: ") + tjGetErrorStr2(nullptr));
  unsigned char* jpeg = nullptr;  // TurboJPEG grows it as needed
  unsigned long size = 0;
  // The 0 after the width is the row pitch, which tells TurboJPEG that rows follow each other
  // without padding.
  if (tjCompress2(handle.get(), image.pixels.data(), static_cast<int>(image.width), 0,
                  static_cast<int>(image.height), TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
                  0) != 0) {
    tjFree(jpeg);
    return Outcome<std::string>::failure(std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
  }
  // From here the buffer frees itself, even if copying it throws.
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  try {
    return Outcome<std::string>::success(std::string(reinterpret_cast<const char*>(jpeg), size));
  } catch (const std::bad_alloc&) {
    return Outcome<std::string>::failure("JPEG: out of memory");
  }
}

}  // namespace quillmoor
