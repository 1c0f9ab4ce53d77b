#include "tags/stream/byte_source.h"

#include <gtest/gtest.h>
#include <tbytevectorstream.h>
#include <tfile.h>

#include <string>
#include <string_view>

namespace quillmoor::tags {
namespace {

// TagLib's own searches, over bytes in memory.
class TagLibSearch final : public TagLib::File {
 public:
  explicit TagLibSearch(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

// Our searches find what TagLib's find: for rfind, that means missing an "OggS" that straddles
// two of the windows TagLib reads back from the end (here 2790 in a file of 3812 bytes). The
// filler is also the pattern's first letters again and again, which a search by the first byte
// meets everywhere.
TEST(ByteSource, FindsWhatTagLibFinds) {
  for (const std::string_view filler : {"x", "OgOOg"}) {
    for (const std::size_t size : {3u, 4u, 1019u, 1020u, 1021u, 1024u, 1028u, 2047u, 3812u}) {
      for (std::size_t at = 0; at + 4 <= size; at += (at < 8 || size - at < 2100) ? 1 : 97) {
        std::string bytes;
        while (bytes.size() < size) bytes += filler;
        bytes.resize(size);
        bytes.replace(at, 4, "OggS");
        if (at > 300) bytes.replace(at / 3, 4, "OggS");  // an earlier one, for rfind's fallback
        TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
        TagLib::ByteVectorStream stream(data);
        TagLibSearch taglib(&stream);
        const auto expected_first = taglib.find("OggS");
        const auto expected_last = taglib.rfind("OggS");
        StreamBytes source(stream);
        const auto first = find(source, "OggS", 0);
        const auto last = rfind(source, "OggS");
        EXPECT_EQ(first ? static_cast<long long>(*first) : -1, expected_first)
            << filler << " " << size << " " << at;
        EXPECT_EQ(last ? static_cast<long long>(*last) : -1, expected_last)
            << filler << " " << size << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace quillmoor::tags
