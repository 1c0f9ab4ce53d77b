/*
 * Runs check_mp4_atoms over MP4 bytes held in memory: fixtures as they are, fixtures with an
 * altered size or count, and boxes built by hand. Sizes and counts are big-endian, so be32 writes
 * them, and patches replace 4 bytes in place to leave every later offset alone. A refusal must
 * also name its cause in the error text, so one made for another reason does not pass.
 */
#include "tags/mp4/mp4_atom_check.h"

#include <gtest/gtest.h>
#include <tbytevectorstream.h>

#include <string>

#include "fixtures.h"

namespace quillmoor::tags {
namespace {

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The fixture with its first table's entry count (4 bytes, 12 after the atom start) replaced.
std::string with_entry_count(const std::string& name, const std::string& table,
                             std::uint32_t count) {
  std::string bytes = quillmoor::testing::write_fixture_bytes(name);
  const auto at = bytes.find(table);
  // Without this stop a missing table would go on as npos + 8, which wraps to 7, and the count
  // would overwrite bytes 7 to 10.
  if (at == std::string::npos) throw std::runtime_error("no " + table + " in " + name);
  bytes.replace(at + 8, 4, be32(count));
  return bytes;
}

Status check(const std::string& bytes) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  return check_mp4_atoms(stream);
}

TEST(Mp4AtomCheck, AcceptsRealFiles) {
  for (const char* name : {"tagged.m4a", "faststart.m4b", "tail.m4b", "bare.mp4", "long.m4b"}) {
    const Status status = check(quillmoor::testing::write_fixture_bytes(name));
    EXPECT_TRUE(status.ok()) << name << ": " << status.error();
  }
}

TEST(Mp4AtomCheck, RefusesACountBeyondItsAtom) {
  for (const char* name : {"faststart.m4b", "tail.m4b"}) {
    // The first is -1 as a signed 32-bit int, the second is the largest such int, and 100000
    // entries of 4 bytes would need 400000 bytes.
    for (std::uint32_t count : {0xffffffffu, 0x7fffffffu, 100000u}) {
      const Status status = check(with_entry_count(name, "stco", count));
      ASSERT_FALSE(status.ok()) << name << " " << count;
      EXPECT_NE(status.error().find("stco"), std::string::npos) << status.error();
    }
  }
}

TEST(Mp4AtomCheck, RefusesAtomsNestedWithoutEnd) {
  std::string nested;
  // Built from the inside out, so each size counts all that it wraps: 8, 16, 24 and on to 80000
  // bytes. The sizes are right, which leaves the depth as the reason to refuse.
  for (int depth = 0; depth < 10000; ++depth) nested = be32(8 + nested.size()) + "moov" + nested;
  const Status status = check(be32(24) + "ftypM4B " + std::string(12, '\0') + nested);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("nest"), std::string::npos) << status.error();
}

TEST(Mp4AtomCheck, ToleratesTruncationAndGarbage) {
  const std::string bytes = quillmoor::testing::write_fixture_bytes("faststart.m4b");
  // The result is not looked at, since it may differ with where the cut falls; the check only has
  // to return.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 97) check(bytes.substr(0, cut));
  EXPECT_TRUE(check("").ok());
  EXPECT_TRUE(check(std::string(1000, '\0')).ok());  // a box of size 0 runs to the end
}

// A box that claims more bytes than the file holds makes TagLib write zeros to fill it out; only
// the audio of a download cut short (a top-level mdat, which nothing follows) may end early.
TEST(Mp4AtomCheck, RefusesBoxesPastTheEndButACutOffAudio) {
  const std::string faststart = quillmoor::testing::write_fixture_bytes("faststart.m4b");
  const std::string tail = quillmoor::testing::write_fixture_bytes("tail.m4b");
  const auto at = [](const std::string& bytes, const char* name) { return bytes.find(name) - 4; };
  EXPECT_TRUE(check(faststart.substr(0, at(faststart, "mdat") + 100)).ok()) << "cut in the audio";
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string udta_grown = faststart;
  // The moov around it keeps its own size, so the udta claims nearly 2 GiB inside a far smaller
  // parent.
  udta_grown.replace(at(faststart, "udta"), 4, be32(0x7fffff00));
  for (const Case& c :
       {Case{"moov cut short", tail.substr(0, at(tail, "moov") + 200)},
        Case{"udta claiming gigabytes", udta_grown}, Case{"garbage", std::string(1000, '\xff')}}) {
    const Status status = check(c.bytes);
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.error().find("past the end of the file"), std::string::npos) << status.error();
  }
}

}  // namespace
}  // namespace quillmoor::tags
