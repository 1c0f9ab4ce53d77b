#include "tags/stream/edit_stream.h"

#include <gtest/gtest.h>
#include <tfilestream.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fixtures.h"
#include "taglib_files.h"
#include "test_support.h"

namespace quillmoor::tags {
namespace {

using quillmoor::testing::path_text;
using quillmoor::testing::read_file_bytes;
using quillmoor::testing::TempDir;
using quillmoor::testing::write_file_bytes;
using quillmoor::testing::write_fixture;

Status accept(TagLib::IOStream&) { return Status::success(); }

std::unique_ptr<PieceTable> open_table(const std::filesystem::path& path) {
  auto table = PieceTable::open(path_text(path));
  if (!table.ok()) throw std::runtime_error(table.error());
  return std::move(table.value());
}

std::string content(PieceTable& table) {
  std::string out(table.size(), '\0');
  out.resize(table.read(0, out.data(), out.size()));
  return out;
}

// Random edits applied both to the table and to a plain string must give the same content,
// and reads of any range must match.
TEST(PieceTable, MatchesAPlainStringUnderRandomEdits) {
  TempDir dir;
  std::mt19937 random(7);
  std::string model(200000, '\0');
  for (char& c : model) c = static_cast<char>(random());
  write_file_bytes(dir.path() / "f.bin", model);
  auto table = open_table(dir.path() / "f.bin");
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t offset = random() % (model.size() + 1);
    const std::uint64_t removed =
        random() % 64 == 0 ? random() % (model.size() - offset + 1)
                           : random() % std::min<std::uint64_t>(model.size() - offset + 1, 40);
    std::string data(random() % 12, '\0');
    for (char& c : data) c = static_cast<char>(random());
    ASSERT_TRUE(table->replace(offset, removed, data));
    model.replace(offset, removed, data);
    ASSERT_EQ(table->size(), model.size());
    const std::uint64_t at = random() % (model.size() + 1);
    const std::size_t length = random() % 5000;
    std::string got(length, '\0');
    got.resize(table->read(at, got.data(), length));
    ASSERT_EQ(got, model.substr(at, length)) << "step " << step;
  }
  EXPECT_EQ(content(*table), model);
}

// holds_original() against the model's own record of where each byte came from: true exactly
// when the edited bytes equal the original ones, whether they stayed or were written back.
TEST(PieceTable, KnowsWhichOriginalBytesItHolds) {
  TempDir dir;
  std::mt19937 random(11);
  std::string original(50000, '\0');
  for (char& c : original) c = static_cast<char>(random() % 4);  // repeats make rewrites equal
  write_file_bytes(dir.path() / "f.bin", original);
  auto table = open_table(dir.path() / "f.bin");
  std::string model = original;
  std::vector<std::int64_t> source(original.size());
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::int64_t>(i);
  for (int step = 0; step < 300; ++step) {
    const std::uint64_t offset = random() % (model.size() + 1);
    const std::uint64_t removed = random() % std::min<std::uint64_t>(model.size() - offset + 1, 60);
    std::string data(random() % 20, '\0');
    for (char& c : data) c = static_cast<char>(random() % 4);
    ASSERT_TRUE(table->replace(offset, removed, data));
    model.replace(offset, removed, data);
    source.erase(source.begin() + offset, source.begin() + offset + removed);
    source.insert(source.begin() + offset, data.size(), -1);
  }
  for (int probe = 0; probe < 3000; ++probe) {
    const std::uint64_t at = random() % model.size();
    const std::uint64_t length = 1 + random() % 200;
    const std::uint64_t from = source[at] >= 0 && probe % 3 != 0
                                   ? static_cast<std::uint64_t>(source[at])
                                   : random() % original.size();
    const bool expected = at + length <= model.size() && from + length <= original.size() &&
                          model.compare(at, length, original, from, length) == 0;
    ASSERT_EQ(table->holds_original(from, length, at), expected)
        << "probe " << probe << ": " << from << "+" << length << " at " << at;
  }
}

TEST(PieceTable, RefusesRangesOutsideTheContent) {
  TempDir dir;
  write_file_bytes(dir.path() / "f.bin", "0123456789");
  struct Case {
    std::uint64_t offset, removed;
  };
  for (const Case& c : {Case{11, 0}, Case{5, 6}, Case{0, 11}, Case{~0ull, 0}, Case{2, ~0ull - 1}}) {
    auto table = open_table(dir.path() / "f.bin");
    EXPECT_FALSE(table->replace(c.offset, c.removed, "x"));
    ASSERT_TRUE(table->fault().has_value());
    EXPECT_EQ(content(*table), "0123456789");
    EXPECT_FALSE(table->replace(0, 1, "y")) << "a table with a fault takes no further change";
    EXPECT_FALSE(table->commit(accept).ok());
    EXPECT_EQ(read_file_bytes(dir.path() / "f.bin"), "0123456789");
  }
}

// The stream calls TagLib makes when crafted input confuses it: negative sizes arrive as huge
// unsigned values, writes beyond the end, truncations that would extend the file.
TEST(EditStream, TurnsWildRequestsIntoASaveFailure) {
  TempDir dir;
  const auto path = dir.path() / "f.bin";
  write_file_bytes(path, "0123456789");
  const std::vector<std::function<void(EditStream&)>> calls = {
      [](EditStream& s) { s.insert("abc", static_cast<unsigned long>(-5), 0); },
      [](EditStream& s) { s.insert("abc", 4, static_cast<unsigned long>(-3)); },
      [](EditStream& s) { s.removeBlock(8, 3); },
      [](EditStream& s) { s.removeBlock(static_cast<unsigned long>(-1), 1); },
      [](EditStream& s) {
        s.seek(20);
        s.writeBlock("zz");
      },
      [](EditStream& s) { s.truncate(-1); },
      [](EditStream& s) { s.truncate(11); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto table = open_table(path);
    EditStream stream(*table, true);
    calls[i](stream);
    EXPECT_TRUE(table->fault().has_value()) << "call " << i;
    EXPECT_FALSE(table->commit(accept).ok()) << "call " << i;
    EXPECT_EQ(read_file_bytes(path), "0123456789") << "call " << i;
  }
}

TEST(EditStream, BehavesLikeAFileStreamForOrdinaryCalls) {
  TempDir dir;
  const auto path = dir.path() / "f.bin";
  write_file_bytes(path, "0123456789");
  auto table = open_table(path);
  EditStream stream(*table, true);
  stream.seek(-3, TagLib::IOStream::End);
  EXPECT_EQ(stream.readBlock(10), TagLib::ByteVector("789"));
  stream.seek(-100, TagLib::IOStream::Current);  // ignored, as fseek refuses it
  EXPECT_EQ(stream.tell(), 10);
  stream.writeBlock("AB");  // appends at the end
  stream.insert("xy", 2, 1);
  stream.removeBlock(0, 1);
  stream.seek(1);
  stream.writeBlock("__");
  stream.truncate(9);
  EXPECT_EQ(content(*table), "1__345678");
  EXPECT_EQ(stream.length(), 9);
  EditStream view(*table, false);
  view.writeBlock("no");
  EXPECT_TRUE(view.readOnly());
  EXPECT_EQ(content(*table), "1__345678");
}

TEST(PieceTable, AnEditThatChangesNothingWritesNothing) {
  TempDir dir;
  const auto path = dir.path() / "f.bin";
  write_file_bytes(path, "0123456789");
  const auto link = dir.path() / "link.bin";
  std::filesystem::create_hard_link(path, link);
  auto table = open_table(path);
  ASSERT_TRUE(table->replace(2, 3, "234"));
  bool checked = false;
  ASSERT_TRUE(table
                  ->commit([&](TagLib::IOStream&) {
                    checked = true;
                    return Status::success();
                  })
                  .ok());
  EXPECT_FALSE(checked);
  EXPECT_EQ(read_file_bytes(path), "0123456789");
}

// A same-size edit goes in place (the hard link sees it); one that moves bytes replaces the file
// (the hard link keeps the old bytes); a refused check changes nothing and leaves no file behind.
TEST(PieceTable, InPlaceOrReplacedOrNothing) {
  struct Case {
    std::uint64_t offset, removed;
    const char* data;
    bool check_passes;
    const char* edited;
    bool in_place;
  };
  for (const Case& c :
       {Case{2, 2, "ab", true, "01ab456789", true}, Case{2, 2, "abc", true, "01abc456789", false},
        Case{0, 10, "", true, "", false}, Case{2, 2, "ab", false, "01ab456789", true},
        Case{2, 0, "abc", false, "01abc23456789", false}}) {
    const std::string expected = c.check_passes ? c.edited : "0123456789";
    TempDir dir;
    const auto path = dir.path() / "book.bin";
    write_file_bytes(path, "0123456789");
    std::filesystem::create_hard_link(path, dir.path() / "link.bin");
    auto table = open_table(path);
    ASSERT_TRUE(table->replace(c.offset, c.removed, c.data));
    std::string seen;
    const Status status = table->commit([&](TagLib::IOStream& edited) {
      seen = std::string(edited.readBlock(100).data(), edited.length());
      return c.check_passes ? Status::success() : Status::failure("checked: no");
    });
    EXPECT_EQ(status.ok(), c.check_passes);
    EXPECT_EQ(seen, c.edited);
    EXPECT_EQ(read_file_bytes(path), expected);
    EXPECT_EQ(read_file_bytes(dir.path() / "link.bin"), c.in_place ? expected : "0123456789");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "no temporary file stays behind";
  }
}

// Offsets past 4 GiB reach the file unnarrowed, through the stream and the file layer alike.
TEST(PieceTable, ReadsAndEditsPast4GiB) {
  TempDir dir;
  const auto path = dir.path() / "big.m4b";
  constexpr std::uint64_t kAt = (std::uint64_t{9} << 29) + 3;  // 4.5 GiB and a bit
  write_file_bytes(path, "");
  std::filesystem::resize_file(path, kAt);  // sparse: costs no disk space
  { std::ofstream(path, std::ios::binary | std::ios::app) << "far"; }
  auto table = PieceTable::open(path_text(path));
  ASSERT_TRUE(table.ok()) << table.error();
  EditStream stream(*table.value(), true);
  EXPECT_EQ(stream.length(), static_cast<TagLib::offset_t>(kAt + 3));
  stream.seek(static_cast<TagLib::offset_t>(kAt));
  EXPECT_EQ(stream.readBlock(16), TagLib::ByteVector("far"));
  stream.insert("near ", static_cast<TagLib::offset_t>(kAt), 0);
  EXPECT_EQ(stream.tell(), static_cast<TagLib::offset_t>(kAt + 5));
  stream.seek(-8, TagLib::IOStream::End);
  EXPECT_EQ(stream.readBlock(8), TagLib::ByteVector("near far"));
  EXPECT_FALSE(table.value()->fault().has_value());
}

// Saves through our stream must give exactly the bytes TagLib's own file stream gives, for
// edits that fit in the padding and edits that move the audio.
struct SaveCase {
  const char* fixture;
  std::size_t comment_size;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.fixture << " +" << c.comment_size; }

class SameBytesAsTagLib : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SameBytesAsTagLib, ForATitleAndCommentEdit) {
  const SaveCase& c = GetParam();
  TempDir dir;
  const std::string name = c.fixture;
  const std::string extension = name.substr(name.rfind('.') + 1);
  const auto plain = dir.path() / ("plain." + extension);
  const auto ours = dir.path() / ("ours." + extension);
  std::filesystem::copy_file(write_fixture(name), plain);
  std::filesystem::copy_file(write_fixture(name), ours);
  const std::string title = "A new title \xe4\xb9\xa6";
  const std::string comment(c.comment_size, 'c');
  {
    TagLib::FileStream stream(path_text(plain).c_str());
    auto file = quillmoor::testing::open_taglib_file(extension, stream);
    ASSERT_TRUE(file->isValid());
    quillmoor::testing::edit_and_save(*file, title, comment);
  }
  {
    auto table = open_table(ours);
    EditStream stream(*table, true);
    auto file = quillmoor::testing::open_taglib_file(extension, stream);
    ASSERT_TRUE(file->isValid());
    quillmoor::testing::edit_and_save(*file, title, comment);
    file.reset();
    const Status status = table->commit(accept);
    ASSERT_TRUE(status.ok()) << status.error();
  }
  const std::string expected = read_file_bytes(plain);
  EXPECT_NE(expected, testing::write_fixture_bytes(name));
  EXPECT_TRUE(read_file_bytes(ours) == expected) << "the saved bytes differ from TagLib's";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SameBytesAsTagLib,
    ::testing::Values(
        SaveCase{"tagged.mp3", 10}, SaveCase{"tagged.mp3", 30000}, SaveCase{"tight.mp3", 10},
        SaveCase{"stream.aac", 10}, SaveCase{"tagged.flac", 10}, SaveCase{"tight.flac", 30000},
        SaveCase{"tagged.m4a", 10}, SaveCase{"faststart.m4b", 30000}, SaveCase{"tail.m4b", 30000},
        SaveCase{"bare.mp4", 10}, SaveCase{"tagged.ogg", 10}, SaveCase{"tagged.ogg", 30000},
        SaveCase{"tagged.opus", 30000}, SaveCase{"tagged.wav", 10}, SaveCase{"tagged.aiff", 30000},
        SaveCase{"tagged.ape", 10}, SaveCase{"long.ogg", 70000}, SaveCase{"long.m4b", 70000}));

// A damaged MP4 (a moov with a box that runs past its end, then a top-level box claiming 32 MB)
// once made a long title's save take minutes and gigabytes: TagLib took a garbage count for the
// entries of a chunk offset table and rewrote that many. What an edit holds (the bytes written
// into it and its pieces) must stay within the file's and the tag's size, whatever the file holds.
TEST(PieceTable, ADamagedMp4SaveHoldsNoMoreThanTheFileAndTheTag) {
  TempDir dir;
  const auto path = dir.path() / "book.m4a";
  std::filesystem::copy_file(testing::damaged_input("m4a-long-title-save-blowup.m4a"), path);
  const std::uint64_t file_size = std::filesystem::file_size(path);
  for (const std::size_t title_size : {300u, 1000u, 3000u, 6000u}) {
    SCOPED_TRACE(title_size);
    auto table = open_table(path);
    {
      EditStream stream(*table, true);
      auto file = quillmoor::testing::open_taglib_file("m4a", stream);
      ASSERT_TRUE(file->isValid());
      quillmoor::testing::edit_and_save(*file, std::string(title_size, 't'), "");
    }
    EXPECT_LE(table->added_size(), file_size + 2 * title_size);
    EXPECT_LE(table->piece_count(), 64u);
  }
}

}  // namespace
}  // namespace quillmoor::tags
