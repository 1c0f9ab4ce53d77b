/*
 * Lists the boxes of the same MP4 bytes twice, once from TagLib's parsed atom tree and once from
 * walk_mp4, and compares the lists. Both sides write a box with line() and a stop as "damaged", so
 * equal lists mean the same boxes at the same offsets, with the same lengths and in the same
 * order. The inputs are boxes nested by the helpers below, some with false sizes, and fixtures.
 */
#include "tags/mp4/mp4_walk.h"

#include <gtest/gtest.h>
#include <mp4atom.h>
#include <tbytevectorstream.h>
#include <tfile.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace quillmoor::tags {
namespace {

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The size counts the 8 header bytes too, so an empty body gives 8. Nested calls finish the inner
// box first, which makes the outer size come out right.
std::string box(const std::string& name, const std::string& body) {
  return be32(static_cast<std::uint32_t>(8 + body.size())) + name + body;
}

// A 32-bit size of 1 says that the real size follows the name in 8 bytes, so the header takes 16:
// an empty udta is 16 bytes long and a moov holding it 32.
std::string box64(const std::string& name, const std::string& body) {
  const std::uint64_t size = 16 + body.size();
  return be32(1) + name + be32(static_cast<std::uint32_t>(size >> 32)) +
         be32(static_cast<std::uint32_t>(size)) + body;
}

// A box whose size says `size`, whatever follows it.
std::string claiming(std::uint32_t size, const std::string& name, const std::string& body = "") {
  return be32(size) + name + body;
}

// MP4::Atoms reads through a TagLib::File, which is abstract; this one overrides just enough to be
// created over a stream.
class TagLibAtoms final : public TagLib::File {
 public:
  explicit TagLibAtoms(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

std::string line(std::uint64_t offset, std::uint64_t length, const std::string& name) {
  return std::to_string(offset) + " " + std::to_string(length) + " " + name;
}

// TagLib's atom tree, parent before children; "damaged" where it stopped at an atom.
void flatten(const TagLib::MP4::AtomList& atoms, std::vector<std::string>& lines) {
  for (const TagLib::MP4::Atom* atom : atoms) {
    // TagLib leaves a length of 0 on an atom it gave up on, so this test comes before the offset,
    // name and children are used.
    if (atom->length() == 0) {
      lines.push_back("damaged");
      continue;
    }
    lines.push_back(line(atom->offset(), atom->length(),
                         std::string(atom->name().data(), atom->name().size())));
    flatten(atom->children(), lines);
  }
}

std::vector<std::string> taglib_parse(const std::string& bytes) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  TagLibAtoms file(&stream);
  const TagLib::MP4::Atoms atoms(&file);
  std::vector<std::string> lines;
  flatten(atoms.atoms(), lines);
  return lines;
}

std::vector<std::string> walk(const std::string& bytes, Mp4WalkEnd end) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  StreamBytes file(stream);
  std::vector<std::string> lines;
  // Both callbacks append to one list, which keeps a "damaged" line at its place among the boxes.
  walk_mp4(
      file, end,
      [&](const Mp4Box& box, const std::vector<Mp4Box>&) {
        lines.push_back(line(box.offset, box.length, box.name));
      },
      [&](const Mp4Damage&, const std::vector<Mp4Box>&) { lines.push_back("damaged"); });
  return lines;
}

// 20 bytes long, so whatever a case puts after it starts at offset 20.
const std::string kFtyp = box("ftyp", "M4A " + std::string(8, '\0'));
const std::string kItems = box("ilst", box("\xa9nam", box("data", std::string(8, '\0') + "Title")));
// The stsd body has 8 bytes before its first child (version, flags and entry count), which a
// parser must skip to find the mp4a box. The whole track is 202 bytes.
const std::string kTrack =
    box("trak",
        box("tkhd", std::string(84, '\0')) +
            box("mdia",
                box("hdlr", std::string(24, '\0')) +
                    box("minf", box("stbl", box("stsd", std::string(8, '\0') + box("mp4a", "xx")) +
                                                box("stco", std::string(12, '\0'))))));

// With TagLib's end the walk sees TagLib's tree box for box, damage where TagLib stops; past the
// damage it sees the same up to there.
TEST(Mp4Walk, FollowsTagLibsParse) {
  // The false sizes each break a different rule. A 64-bit size of 12 is less than its own 16-byte
  // header. The moov of 16 bytes ends at offset 36, while the track inside it starts at 28 and
  // claims 202. The trak of 500 starts at offset 230 in a file of 246 bytes.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a sound file", kFtyp +
                           box("moov", box("mvhd", std::string(100, '\0')) + kTrack +
                                           box("udta", box("meta", std::string(4, '\0') +
                                                                       box("hdlr", "") + kItems))) +
                           box("mdat", std::string(64, 'a'))},
      {"a meta without version and flags", kFtyp + box("moov", box("udta", box("meta", kItems)))},
      {"64-bit sizes", kFtyp + box64("moov", box64("udta", "")) + box64("free", "")},
      {"a 64-bit size below its header", kFtyp + be32(1) + "moov" + be32(0) + be32(12) + kTrack},
      {"a 64-bit size cut short", kFtyp + be32(1) + "free" + be32(0)},
      {"a size of 0, to the end", kFtyp + be32(0) + "moov" + kTrack},
      {"a child past its parent's end", kFtyp + claiming(16, "moov") + kTrack + box("free", "")},
      {"a box past the end inside the moov",
       kFtyp + box("moov", kTrack + claiming(500, "trak")) + box("free", "")},
      {"a box below 8 bytes inside the moov",
       kFtyp + box("moov", claiming(4, "trak") + kTrack) + box("free", "")},
      {"a download cut short", kFtyp + box("moov", kTrack) + claiming(100000, "mdat", "aa")},
      {"trailing garbage", kFtyp + box("moov", kTrack) + "abc"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> taglib = taglib_parse(c.bytes);
    EXPECT_EQ(walk(c.bytes, Mp4WalkEnd::with_taglib), taglib) << c.name;
    std::vector<std::string> past = walk(c.bytes, Mp4WalkEnd::past_damage);
    // Only the part up to TagLib's stop can be compared, as this walk may list more boxes after
    // it. A list shorter than TagLib's is left as it is and fails below.
    if (past.size() > taglib.size()) past.resize(taglib.size());
    EXPECT_EQ(past, taglib) << c.name;
  }
  for (const char* name : {"tagged.m4a", "faststart.m4b", "tail.m4b", "bare.mp4"}) {
    const std::string bytes = quillmoor::testing::write_fixture_bytes(name);
    EXPECT_EQ(walk(bytes, Mp4WalkEnd::with_taglib), taglib_parse(bytes)) << name;
    // No trimming here: in an undamaged file, going past damage must add nothing.
    EXPECT_EQ(walk(bytes, Mp4WalkEnd::past_damage), taglib_parse(bytes)) << name;
  }
}

// Past a damaged box the walk goes on after the damaged box's parent.
TEST(Mp4Walk, GoesOnPastDamageAfterTheParent) {
  // The damaged trak comes first, so the good track after it shows whether the walk resumes inside
  // the moov or behind it.
  const std::string moov = box("moov", claiming(500, "trak") + kTrack);
  const std::string bytes = kFtyp + moov + box("free", "");
  const std::vector<std::string> with_taglib = walk(bytes, Mp4WalkEnd::with_taglib);
  const std::vector<std::string> past_damage = walk(bytes, Mp4WalkEnd::past_damage);
  ASSERT_EQ(with_taglib.back(), "damaged");
  // One line more, not two: the good track in the damaged box's parent is passed over, and only
  // the free box is added.
  EXPECT_EQ(past_damage.size(), with_taglib.size() + 1);
  // The ftyp takes 20 bytes and the moov 8 + 8 + 202 = 218, so the line reads "238 8 free".
  EXPECT_EQ(past_damage.back(), line(kFtyp.size() + moov.size(), 8, "free"));
}

}  // namespace
}  // namespace quillmoor::tags
