#include "tags/save/input_check.h"

#include <gtest/gtest.h>
#include <tbytevectorstream.h>

#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"

namespace quillmoor::tags {
namespace {

Outcome<TagLibReading> check(Container container, const std::string& bytes) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  auto reading = [&] {
    StreamBytes bytes(stream);
    return check_taglib_input(container, bytes);
  }();
  EXPECT_EQ(stream.tell(), 0) << "TagLib's RIFF reader starts where the check left the stream";
  return reading;
}

struct Case {
  const char* what;
  std::string file;
  bool refused;
};

// Checks each case as `container`; a refusal must say `why`.
void expect_refusals(Container container, const std::vector<Case>& cases, std::string_view why) {
  for (const Case& c : cases) {
    const auto status = check(container, c.file);
    EXPECT_EQ(!status.ok(), c.refused) << c.what;
    if (!status.ok()) {
      EXPECT_NE(status.error().find(why), std::string::npos) << status.error();
    }
  }
}

// The fixture with the granule position of its last page set to `granule` (TagLib reads the
// length from there and checks no page checksum).
std::string with_last_granule(const std::string& name, std::uint64_t granule) {
  std::string bytes = quillmoor::testing::write_fixture_bytes(name);
  const std::size_t last = bytes.rfind("OggS");
  for (int i = 0; i < 8; ++i) bytes[last + 6 + i] = static_cast<char>(granule >> (8 * i));
  return bytes;
}

// Lengths past 24.8 days (in milliseconds, TagLib's int) are refused; real ones are not.
TEST(InputCheck, RefusesOggLengthsBeyondTagLibsInt) {
  struct Stream {
    const char* fixture;
    Container container;
  };
  for (const Stream& c :
       {Stream{"tagged.ogg", Container::ogg_vorbis}, Stream{"tagged.opus", Container::opus},
        Stream{"voice.spx", Container::speex}}) {
    EXPECT_TRUE(check(c.container, quillmoor::testing::write_fixture_bytes(c.fixture)).ok())
        << c.fixture;
    EXPECT_TRUE(check(c.container, with_last_granule(c.fixture, 48000ull * 3600 * 24)).ok())
        << c.fixture << ": a day";
    const auto status = check(c.container, with_last_granule(c.fixture, 1ull << 60));
    ASSERT_FALSE(status.ok()) << c.fixture;
    EXPECT_NE(status.error().find("beyond what its length can hold"), std::string::npos)
        << status.error();
  }
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The fixture's header (after its 52-byte descriptor) says 4 frames of 73728 blocks at 44100 Hz.
// TagLib reads the APE tag without the header: where the header's length would pass TagLib's
// int, the tags are read without audio properties.
TEST(InputCheck, ReadsApeTagsWithoutLengthsBeyondTagLibsInt) {
  const std::string ape = quillmoor::testing::write_fixture_bytes("tagged.ape");
  ASSERT_EQ(ape.compare(0, 4, "MAC "), 0);
  std::string slow = ape;  // 44 Hz: some 100 minutes, still an int of milliseconds
  put_le32(slow, 52 + 20, 44);
  std::string endless = ape;  // one sample a second: 264600 s
  put_le32(endless, 52 + 20, 1);
  put_le32(endless, 52 + 4, 1u << 24);
  std::string instant = ape;  // one sample at the highest rate: a bitrate past TagLib's int
  put_le32(instant, 52 + 20, 0x7fffffff);
  put_le32(instant, 52 + 12, 1);
  put_le32(instant, 52 + 8, 1);
  const std::string id3 = std::string("ID3\x04\0\0\0\0\0\0", 10);
  struct ApeCase {
    const char* what;
    std::string file;
    TagLibReading reading;
  };
  for (const ApeCase& c : {
           ApeCase{"the fixture", ape, TagLibReading::whole},
           ApeCase{"44 Hz", slow, TagLibReading::whole},
           ApeCase{"endless", endless, TagLibReading::tags_only},
           ApeCase{"instant", instant, TagLibReading::tags_only},
           ApeCase{"endless after an ID3v2 tag", id3 + endless, TagLibReading::tags_only},
           ApeCase{"endless after other bytes", "junk" + endless, TagLibReading::tags_only},
       }) {
    const auto reading = check(Container::ape, c.file);
    ASSERT_TRUE(reading.ok()) << c.what << ": " << reading.error();
    EXPECT_EQ(reading.value(), c.reading) << c.what;
  }
}

std::string big32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

std::string box(const std::string& name, const std::string& body) {
  return big32(static_cast<std::uint32_t>(8 + body.size())) + name + body;
}

std::string typed(const std::string& name, std::uint32_t type, const std::string& body) {
  return box(name, big32(type) + body);
}

// A bare MP4 whose ilst holds one item made of `children`.
std::string mp4_item(const std::string& item, const std::string& children) {
  return box("ftyp", "M4A \0\0\0\0") +
         box("moov", box("udta", box("meta", box("ilst", box(item, children)))));
}

// TagLib keeps the type of a data, mean or name box in an enum that ends at 255.
TEST(InputCheck, RefusesMp4ItemTypesBeyondTagLibsEnum) {
  const std::string value = std::string(4, '\0') + "Title";
  // A data box whose type TagLib reads from the three bytes left in the item.
  const std::string cut_data = std::string("\0\0\0\x10", 4) + "data" + std::string("\0\x01\0", 3);
  expect_refusals(
      Container::mp4,
      {
          {"text", mp4_item("\xa9nam", typed("data", 1, value)), false},
          {"undefined", mp4_item("\xa9nam", typed("data", 255, value)), false},
          {"data type 256", mp4_item("\xa9nam", typed("data", 256, value)), true},
          {"negative data type", mp4_item("\xa9nam", typed("data", 0xffffffff, value)), true},
          {"mean type 256",
           mp4_item("----", typed("mean", 256, "com.apple.iTunes") + typed("name", 0, "keep") +
                                typed("data", 1, value)),
           true},
          {"type cut short", mp4_item("\xa9nam", typed("data", 1, value) + cut_data), true},
          // TagLib stops reading the item at a box shorter than its header.
          {"after a short box",
           mp4_item("\xa9nam", std::string("\0\0\0\x08free", 8) + typed("data", 256, value)),
           false},
      },
      "which no MP4 type has");
}

std::string little(std::uint32_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// `rate` as the 80-bit extended float of an AIFF COMM chunk.
std::string extended(std::uint64_t rate) {
  const int top = 63 - __builtin_clzll(rate);
  const std::uint64_t fraction = rate << (63 - top);
  std::string bytes = {static_cast<char>((16383 + top) >> 8), static_cast<char>(16383 + top)};
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(fraction >> shift);
  return bytes;
}

// A 16-bit mono AIFF of `frames` at `rate` whose sound chunk holds `sound` bytes.
std::string aiff(std::uint32_t frames, std::uint64_t rate, std::uint32_t sound) {
  const std::string common = "COMM" + big32(18) + std::string("\0\x01", 2) + big32(frames) +
                             std::string("\0\x10", 2) + extended(rate);
  const std::string body = common + "SSND" + big32(sound) + std::string(sound, '\0');
  return "FORM" + big32(static_cast<std::uint32_t>(4 + body.size())) + "AIFF" + body;
}

// A WAV of `format` (1 PCM, 2 ADPCM with a fact chunk of `frames`) whose data chunk holds
// `sound` bytes.
std::string wav(int format, std::uint32_t rate, std::uint32_t byte_rate, std::uint32_t frames,
                std::uint32_t sound) {
  std::string body = "fmt " + little(16, 4) + little(format, 2) + little(2, 2) + little(rate, 4) +
                     little(byte_rate, 4) + little(4, 2) + little(16, 2);
  if (format != 1) body += "fact" + little(4, 4) + little(frames, 4);
  body += "data" + little(sound, 4) + std::string(sound, '\0');
  return "RIFF" + little(static_cast<std::uint32_t>(4 + body.size()), 4) + "WAVE" + body;
}

// TagLib rounds an AIFF's rate to an int and keeps lengths and bitrates in ints.
TEST(InputCheck, RefusesRiffLengthsBeyondTagLibsInt) {
  constexpr std::uint32_t kMinute = 44100 * 60;
  constexpr char kLength[] = "beyond what its length can hold";
  expect_refusals(
      Container::aiff,
      {{"a minute", aiff(kMinute, 44100, 4096), false},
       {"the tagged fixture", quillmoor::testing::write_fixture_bytes("tagged.aiff"), false},
       {"2^32 frames at 1 Hz", aiff(0xffffffff, 1, 4096), true},
       {"one frame at 2^30 Hz", aiff(1, 1u << 30, 4096), true}},
      kLength);
  expect_refusals(Container::aiff, {{"a rate of 2^40 Hz", aiff(kMinute, 1ull << 40, 4096), true}},
                  "beyond any rate");
  expect_refusals(
      Container::wav,
      {{"a minute", wav(1, 44100, 176400, 0, 4096), false},
       {"the tagged fixture", quillmoor::testing::write_fixture_bytes("tagged.wav"), false},
       {"2^32 ADPCM frames at 1 Hz", wav(2, 1, 4, 0xffffffff, 4096), true},
       {"3 MB at 1 byte a second", wav(1, 0, 1, 0, 3000000), true}},
      kLength);
}

std::string big64(std::uint64_t value) { return big32(value >> 32) + big32(value); }

// A movie whose movie header gives `movie_length` at 1000 units a second, holding `tracks`.
std::string movie(const std::string& tracks, std::uint32_t movie_length = 0) {
  const std::string header = box("mvhd", std::string(12, '\0') + big32(1000) + big32(movie_length));
  return box("ftyp", "M4A \0\0\0\0") + box("moov", header + tracks);
}

std::string track(const std::string& handler, const std::string& media_header) {
  return box("trak",
             box("mdia", box("hdlr", std::string(8, '\0') + handler + std::string(12, '\0')) +
                             media_header));
}

std::string media_header(std::uint32_t unit, std::uint32_t length) {
  return box("mdhd", std::string(12, '\0') + big32(unit) + big32(length) + std::string(4, '\0'));
}

std::string media_header_64(std::uint32_t unit, std::uint64_t length) {
  return box("mdhd", std::string("\x01\0\0\0", 4) + std::string(16, '\0') + big32(unit) +
                         big64(length) + std::string(4, '\0'));
}

// TagLib's MP4 length in milliseconds is an int, taken from the first audio track.
TEST(InputCheck, RefusesMp4LengthsBeyondTagLibsInt) {
  const std::string endless = media_header(1, 0xffffffff);  // 136 years
  expect_refusals(
      Container::mp4,
      {
          {"the tagged fixture", quillmoor::testing::write_fixture_bytes("tagged.m4a"), false},
          {"a day", movie(track("soun", media_header(44100, 44100u * 86400))), false},
          {"136 years", movie(track("soun", endless)), true},
          {"2^40 s in a 64-bit header", movie(track("soun", media_header_64(1, 1ull << 40))), true},
          {"a negative 64-bit length", movie(track("soun", media_header_64(1, ~0ull))), false},
          {"from the movie header", movie(track("soun", media_header(1000, 0)), 0xffffffff), true},
          {"in a video track only",
           movie(track("vide", endless) + track("soun", media_header(1, 60))), false},
          {"behind a track without a handler",
           movie(box("trak", box("mdia", media_header(1, 60))) + track("soun", endless)), false},
      },
      "beyond what its length can hold");
}

// A Vorbis comment field whose length wraps TagLib's 32-bit position sends its parse back to the
// same field as many times as the field count says (minutes for a comment of a megabyte); one
// that runs past the comment only ends the parse. FLAC keeps its audio without the comment.
TEST(InputCheck, RefusesVorbisCommentsTagLibWouldParseAgainAndAgain) {
  struct Stream {
    const char* fixture;
    Container container;
  };
  for (const Stream& c : {Stream{"covered/book.ogg", Container::ogg_vorbis},
                          Stream{"covered/book.opus", Container::opus},
                          Stream{"covered/book.spx", Container::speex},
                          Stream{"covered/book.flac", Container::flac}}) {
    SCOPED_TRACE(c.fixture);
    const std::string bytes = quillmoor::testing::write_fixture_bytes(c.fixture);
    // The title field's length, before its name.
    const std::size_t title = bytes.find("=Old Title") - 5 - 4;
    const auto with_length = [&](std::uint32_t length) {
      std::string damaged = bytes;
      for (int i = 0; i < 4; ++i) damaged[title + i] = static_cast<char>(length >> (8 * i));
      return damaged;
    };
    if (c.container == Container::flac) {
      for (const auto& [length, reading] : {std::pair{0xfffffffcu, TagLibReading::without_comment},
                                            std::pair{0x7fffffffu, TagLibReading::whole}}) {
        const auto status = check(c.container, with_length(length));
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(status.value(), reading) << length;
      }
      continue;
    }
    expect_refusals(c.container,
                    {{"as written", bytes, false},
                     {"back to its own length", with_length(0xfffffffc), true},
                     {"past the comment", with_length(0x7fffffff), false}},
                    "wraps past 4 GiB");
  }
}

}  // namespace
}  // namespace quillmoor::tags
