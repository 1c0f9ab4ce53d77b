/*
 * Feeds random ID3v2 frame headers, for versions 2, 3 and 4 in turn, to parse_id3v2_frame_header
 * and to TagLib, and compares the results field by field.
 */
#include <gtest/gtest.h>
#include <id3v2frame.h>

#include <random>
#include <string>

#include "tags/mpeg/id3v2_walk.h"

namespace quillmoor::tags {
namespace {

// The walk's frame headers are TagLib's, whatever the bytes: sizes with and without the
// synchsafe rule's high bits, every flag.
TEST(Id3v2FrameHeader, ReadsWhatTagLibReads) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 20000; ++round) {
    const unsigned version = 2 + round % 3;
    // Version 2 has a three-byte id and a three-byte size, with no flag bytes.
    std::string head(version == 2 ? 6 : 10, '\0');
    // A byte stays below 0x80 seven times in eight, so about 59% of four-byte sizes have every
    // high bit clear and the rest break the synchsafe form.
    for (char& c : head) c = static_cast<char>(random() % 4 == 0 ? random() : random() % 0x80);
    const TagLib::ID3v2::Frame::Header taglib(
        TagLib::ByteVector(head.data(), static_cast<unsigned int>(head.size())), version);
    const Id3v2FrameHeader ours = parse_id3v2_frame_header(head, version);
    const TagLib::ByteVector id = taglib.frameID();
    EXPECT_EQ(ours.id, std::string(id.data(), id.size())) << round;
    EXPECT_EQ(ours.size, taglib.frameSize()) << round;
    EXPECT_EQ(ours.data_length_indicator, taglib.dataLengthIndicator()) << round;
    EXPECT_EQ(ours.plain, !taglib.compression() && !taglib.encryption() &&
                              !taglib.unsynchronisation() && !taglib.dataLengthIndicator() &&
                              !taglib.groupingIdentity())
        << round;
  }
}

}  // namespace
}  // namespace quillmoor::tags
