#include "tags/property_check.h"

#include <gtest/gtest.h>
#include <tbytevectorstream.h>

#include <string>

#include "fixtures.h"

namespace quillmoor::tags {
namespace {

Status check(Container container, const std::string& bytes) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  StreamBytes source(stream);
  return check_audio_properties(container, source);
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
TEST(PropertyCheck, RefusesOggLengthsBeyondTagLibsInt) {
  struct Case {
    const char* fixture;
    Container container;
  };
  for (const Case& c :
       {Case{"tagged.ogg", Container::ogg_vorbis}, Case{"tagged.opus", Container::opus},
        Case{"voice.spx", Container::speex}}) {
    EXPECT_TRUE(check(c.container, quillmoor::testing::write_fixture_bytes(c.fixture)).ok())
        << c.fixture;
    EXPECT_TRUE(check(c.container, with_last_granule(c.fixture, 48000ull * 3600 * 24)).ok())
        << c.fixture << ": a day";
    const Status status = check(c.container, with_last_granule(c.fixture, 1ull << 60));
    ASSERT_FALSE(status.ok()) << c.fixture;
    EXPECT_NE(status.error().find("beyond what its length can hold"), std::string::npos)
        << status.error();
  }
}

}  // namespace
}  // namespace quillmoor::tags
