// Arbitrary bytes as a cover to convert: decoded (WebP, PNG, JPEG, within the 100-megapixel cap)
// and encoded as JPEG at the quality covers get. Whatever decodes must encode, and what we
// encode must decode again to the same size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image =
      quillmoor::decode_image(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image.ok()) return 0;
  const auto jpeg = quillmoor::encode_jpeg(image.value(), 90);
  if (!jpeg.ok()) __builtin_trap();
  const auto again = quillmoor::decode_image(jpeg.value());
  if (!again.ok() || again.value().width != image.value().width ||
      again.value().height != image.value().height) {
    __builtin_trap();
  }
  return 0;
}
