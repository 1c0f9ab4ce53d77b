/*
 * Checks decode_image and encode_jpeg against fixture files read from disk and against bytes built
 * or damaged in memory. The parameterised suite settles which files decode and at what size; the
 * later tests look at sample values, damaged input, an oversized header and a JPEG round trip.
 * Results are asked for ok() before value() or error() is read, and pixels are taken as tightly
 * packed rows of three 8-bit samples.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "write_fixtures.h"

namespace quillmoor {
namespace {

using testing::write_fixture_bytes;

struct DecodeCase {
  const char* file;
  bool decodes;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its file; without
// it the struct would print as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.file; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesOnlyWebpPngAndJpeg) {
  const auto image = decode_image(write_fixture_bytes(GetParam().file));
  ASSERT_EQ(image.ok(), GetParam().decodes) << (image.ok() ? "" : image.error());
  if (!image.ok()) return;
  EXPECT_EQ(image.value().width, 64u);
  EXPECT_EQ(image.value().height, 48u);
  // 64 * 48 * 3 = 9216 samples, so there is no row padding and no fourth channel, even for the
  // fixtures with alpha.
  EXPECT_EQ(image.value().pixels.size(), 64u * 48u * 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeTest,
    ::testing::Values(DecodeCase{"cover.png", true}, DecodeCase{"alpha.png", true},
                      DecodeCase{"deep.png", true}, DecodeCase{"cover.jpg", true},
                      DecodeCase{"opaque.webp", true}, DecodeCase{"alpha.webp", true},
                      DecodeCase{"cover.gif", false}, DecodeCase{"cover.bmp", false},
                      DecodeCase{"cover.tiff", false}, DecodeCase{"c.svg", false},
                      DecodeCase{"tiny.png", false}));

// The alpha fixtures fade from fully transparent (left column) to opaque.
TEST(DecodeImage, CompositesTransparencyOverWhite) {
  for (const char* file : {"alpha.png", "alpha.webp"}) {
    const auto image = decode_image(write_fixture_bytes(file));
    ASSERT_TRUE(image.ok()) << file << ": " << image.error();
    const auto& pixels = image.value().pixels;
    for (std::uint32_t y = 0; y < image.value().height; ++y) {
      // Index of the row's first sample: at a width of 64, row 2 starts at 2 * 64 * 3 = 384.
      const std::size_t left = y * image.value().width * 3;
      EXPECT_GE(pixels[left], 250) << file;
      EXPECT_GE(pixels[left + 1], 250) << file;
      EXPECT_GE(pixels[left + 2], 250) << file;
    }
  }
}

TEST(DecodeImage, SixteenBitPngMatchesItsEightBitTwin) {
  const auto deep = decode_image(write_fixture_bytes("deep.png"));
  const auto plain = decode_image(write_fixture_bytes("cover.png"));
  ASSERT_TRUE(deep.ok() && plain.ok());
  ASSERT_EQ(deep.value().pixels.size(), plain.value().pixels.size());
  for (std::size_t i = 0; i < deep.value().pixels.size(); ++i) {
    // ASSERT stops at the first sample that is off instead of reporting thousands. A difference of
    // 2 passes, since reducing 16 bits to 8 may round differently.
    ASSERT_NEAR(deep.value().pixels[i], plain.value().pixels[i], 2) << "sample " << i;
  }
}

TEST(DecodeImage, DamagedDataFailsWithoutCrashing) {
  for (const char* file : {"cover.png", "cover.jpg", "opaque.webp", "alpha.webp"}) {
    const std::string data = write_fixture_bytes(file);
    // Three bytes end inside the PNG signature, 12 end right after the WEBP tag of a RIFF header,
    // and 40 lie past a PNG's IHDR chunk (8 + 25 = 33).
    for (std::size_t cut : {std::size_t{3}, std::size_t{12}, std::size_t{40}, data.size() / 2}) {
      EXPECT_FALSE(decode_image(data.substr(0, cut)).ok()) << file << " cut at " << cut;
    }
    std::string flipped = data;
    // Starting at 16 leaves the leading signature intact, so the data still gets to the format's
    // own decoder. In a PNG, offset 16 is the first byte of the width.
    for (std::size_t i = 16; i < flipped.size(); i += 7)
      flipped[i] = static_cast<char>(~flipped[i]);
    decode_image(flipped);  // either outcome is fine; it must not crash
  }
}

// CRC-32 as PNG chunks carry it, one bit at a time. The mask 0u - (crc & 1u) is all ones when the
// low bit is set and zero otherwise, which applies the polynomial without a branch.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Each cast keeps the low byte of its shift: 200000 (0x00030d40) gives 00 03 0d 40.
std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

TEST(DecodeImage, RefusesAHeaderThatClaimsGigapixels) {
  const std::string ihdr =
      "IHDR" + big_endian(200000) + big_endian(200000) + "\x08\x02" + std::string(3, '\0');
  // The length 13 counts the 4 + 4 + 2 + 3 data bytes without the IHDR tag, while the checksum
  // covers both. Correct checksums matter here: a wrong one could get the file refused before its
  // size is considered.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + ihdr +
                          big_endian(crc32(ihdr)) + big_endian(0) + "IDAT" +
                          big_endian(crc32("IDAT"));
  const auto image = decode_image(png);
  ASSERT_FALSE(image.ok());
  // The wording tells a refusal over size from an ordinary failure on this nearly empty file.
  EXPECT_NE(image.error().find("too large"), std::string::npos) << image.error();
}

TEST(EncodeJpeg, RoundTripsThroughTheDecoder) {
  const auto image = decode_image(write_fixture_bytes("opaque.webp"));
  ASSERT_TRUE(image.ok());
  const auto jpeg = encode_jpeg(image.value(), 90);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  ASSERT_EQ(jpeg.value().substr(0, 3), "\xff\xd8\xff");
  const auto again = decode_image(jpeg.value());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().width, 64u);
  EXPECT_EQ(again.value().height, 48u);
}

TEST(EncodeJpeg, RefusesAnImageWithoutPixels) {
  EXPECT_FALSE(encode_jpeg(RgbImage{}, 90).ok());
  // A 4 by 4 image needs 48 samples and this one has 5, so an encoder that relied on the
  // dimensions would read past the vector.
  RgbImage wrong{4, 4, std::vector<std::uint8_t>(5)};
  EXPECT_FALSE(encode_jpeg(wrong, 90).ok());
}

}  // namespace
}  // namespace quillmoor
