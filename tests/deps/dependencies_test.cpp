// Proves each third-party library links and works in this build: on Windows they are our own
// static builds from Debian's sources, so a wrong option (no Unicode in PCRE2, no JIT, no zlib in
// TagLib or libpng) shows up here rather than deep inside a feature test.
#include <gtest/gtest.h>
#include <pcre2.h>
#include <png.h>
#include <taglib/taglib.h>
#include <taglib/tstring.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;

// A gradient, so the codecs have something other than a flat field to compress.
std::vector<unsigned char> make_rgba() {
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* p = &pixels[(y * kWidth + x) * 4];
      p[0] = static_cast<unsigned char>(x * 16);
      p[1] = static_cast<unsigned char>(y * 32);
      p[2] = 128;
      p[3] = 255;
    }
  }
  return pixels;
}

// The TagLib built from source, never a system copy that happens to be installed.
TEST(Dependencies, TagLibIsTheOneBuiltFromSource) {
  EXPECT_EQ(TAGLIB_MAJOR_VERSION, 2);
  EXPECT_EQ(TAGLIB_MINOR_VERSION, 0);
  EXPECT_EQ(TAGLIB_PATCH_VERSION, 2);
  EXPECT_EQ(sizeof(TagLib::offset_t), 8u);
}

TEST(Dependencies, TagLibStringRoundTripsUtf8) {
  const std::string text = "Bj\xC3\xB6rk \xE2\x80\x94 J\xC3\xB3ga";
  const TagLib::String s(text, TagLib::String::UTF8);
  EXPECT_EQ(s.size(), 12u);
  EXPECT_EQ(s.to8Bit(true), text);
}

TEST(Dependencies, Pcre2MatchesUnicodePropertiesWithJit) {
  std::uint32_t unicode = 0;
  std::uint32_t jit = 0;
  pcre2_config(PCRE2_CONFIG_UNICODE, &unicode);
  pcre2_config(PCRE2_CONFIG_JIT, &jit);
  EXPECT_EQ(unicode, 1u);
  EXPECT_EQ(jit, 1u);

  int error = 0;
  PCRE2_SIZE offset = 0;
  const auto pattern = reinterpret_cast<PCRE2_SPTR>("^\\p{Lu}\\w+$");
  pcre2_code* code = pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &error,
                                   &offset, nullptr);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(pcre2_jit_compile(code, PCRE2_JIT_COMPLETE), 0);
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  const std::string subject = "\xC3\x84rger";  // "Ärger": an upper-case letter outside ASCII
  EXPECT_EQ(pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                        match, nullptr),
            1);
  pcre2_match_data_free(match);
  pcre2_code_free(code);
}

TEST(Dependencies, TurboJpegEncodesAndDecodes) {
  const std::vector<unsigned char> rgba = make_rgba();
  tjhandle encoder = tjInitCompress();
  ASSERT_NE(encoder, nullptr);
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  ASSERT_EQ(tjCompress2(encoder, rgba.data(), kWidth, 0, kHeight, TJPF_RGBA, &jpeg, &jpeg_size,
                        TJSAMP_444, 90, 0),
            0);
  tjDestroy(encoder);

  tjhandle decoder = tjInitDecompress();
  ASSERT_NE(decoder, nullptr);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  EXPECT_EQ(
      tjDecompressHeader3(decoder, jpeg, jpeg_size, &width, &height, &subsampling, &colorspace), 0);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  std::vector<unsigned char> decoded(kWidth * kHeight * 3);
  EXPECT_EQ(
      tjDecompress2(decoder, jpeg, jpeg_size, decoded.data(), kWidth, 0, kHeight, TJPF_RGB, 0), 0);
  tjDestroy(decoder);
  tjFree(jpeg);
}

// Writing and reading a PNG runs zlib's deflate and inflate through libpng.
TEST(Dependencies, PngRoundTripsThroughZlib) {
  EXPECT_EQ(png_access_version_number(), static_cast<png_uint_32>(PNG_LIBPNG_VER));
  const std::vector<unsigned char> rgba = make_rgba();

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<unsigned char> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));

  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), size));
  read.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> decoded(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, decoded.data(), 0, nullptr));
  EXPECT_EQ(decoded, rgba);
}

TEST(Dependencies, WebpRoundTripsLossless) {
  EXPECT_GE(WebPGetDecoderVersion(), 0x010000);
  const std::vector<unsigned char> rgba = make_rgba();
  std::uint8_t* webp = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &webp);
  ASSERT_GT(size, 0u);
  int width = 0, height = 0;
  std::uint8_t* decoded = WebPDecodeRGBA(webp, size, &width, &height);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + rgba.size()), rgba);
  WebPFree(decoded);
  WebPFree(webp);
}

}  // namespace
