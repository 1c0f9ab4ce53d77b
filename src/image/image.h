// Cover image conversion: decoding WebP, PNG and JPEG (recognised by their content, nothing else)
// into plain 8-bit RGB, and encoding RGB as JPEG. The only code that knows the codec libraries.
// Pure functions over caller-owned bytes; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillmoor {

// Rows top to bottom, three bytes per pixel, no row padding. Transparency has been composited
// over white and deeper samples reduced to 8 bits, so every decoded image can be encoded.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes `data` when it holds a WebP, PNG or JPEG image; any other content fails with a text
// naming the problem.
Outcome<RgbImage> decode_image(std::string_view data);

// The bytes of a baseline JPEG file of `image` at `quality` (1..100).
Outcome<std::string> encode_jpeg(const RgbImage& image, int quality);

}  // namespace quillmoor
