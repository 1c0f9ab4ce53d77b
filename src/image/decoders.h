// The per-format decoders behind decode_image, one file each. Internal to src/image.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/image.h"

namespace quillmoor::image_detail {

// Largest image we allocate pixels for (about 300 MB of RGB): a crafted header must not make a
// tiny file claim gigabytes.
inline constexpr std::uint64_t kMaxPixels = 100'000'000;

// A fresh image of that size with room for its pixels, or a failure when it is empty or too large.
Outcome<RgbImage> allocate_image(std::uint64_t width, std::uint64_t height);

// Blends an 8-bit colour sample with white by its 8-bit alpha.
inline std::uint8_t over_white(std::uint8_t value, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

Outcome<RgbImage> decode_png(std::string_view data);
Outcome<RgbImage> decode_jpeg(std::string_view data);
Outcome<RgbImage> decode_webp(std::string_view data);

}  // namespace quillmoor::image_detail
