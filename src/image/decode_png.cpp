#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "image/decoders.h"

namespace quillmoor::image_detail {
namespace {

// libpng reports errors by longjmp; the code between setjmp and the jump owns no C++ objects.
struct Reader {
  const char* data;
  std::size_t size;
  std::size_t position;
  char message[200];
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->size - reader->position < length) png_error(png, "the PNG data is truncated");
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

void on_error(png_structp png, png_const_charp message) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Reads the image as 8-bit RGBA rows into `rgba`, sized by `allocate` once the header is known.
// Returns false with reader.message set on failure.
template <typename Allocate>
bool read_rgba(Reader& reader, Allocate&& allocate) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_bytep* volatile rows = nullptr;  // read again after a longjmp
  if (!info || setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, read_bytes);
  png_read_info(png, info);
  png_set_expand(png);  // palette, low-depth grey and tRNS to plain channels with alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::uint8_t* pixels = allocate(width, height);
  if (!pixels) png_error(png, "");
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + std::size_t{y} * width * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Outcome<RgbImage> decode_png(std::string_view data) {
  Reader reader{data.data(), data.size(), 0, {}};
  std::vector<std::uint8_t> rgba;
  Outcome<RgbImage> image = Outcome<RgbImage>::failure("PNG: no image");
  const bool read =
      read_rgba(reader, [&](std::uint64_t width, std::uint64_t height) -> std::uint8_t* {
        try {  // nothing may throw through libpng
          image = allocate_image(width, height);
          if (!image.ok()) return nullptr;
          rgba.resize(image.value().pixels.size() / 3 * 4);
          return rgba.data();
        } catch (const std::bad_alloc&) {
          image = Outcome<RgbImage>::failure("out of memory while decoding the image");
          return nullptr;
        }
      });
  if (!image.ok()) return image;
  if (!read) return Outcome<RgbImage>::failure(std::string("PNG: ") + reader.message);
  auto& pixels = image.value().pixels;
  for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
    for (int c = 0; c < 3; ++c) pixels[o + c] = over_white(rgba[i + c], rgba[i + 3]);
  }
  return image;
}

}  // namespace quillmoor::image_detail
