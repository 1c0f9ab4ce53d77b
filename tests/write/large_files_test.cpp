// Books past 2 and 4 GiB, made sparse from the small fixtures so that they cost little disk:
// extraction reads their tags and playing time, and a title edit that must move audio is saved
// with every byte after the tag where it was, shifted by the tag's growth only.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "fixtures.h"
#include "packed_bytes.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

using testing::le32;
using testing::path_text;
using testing::read_be32;
using testing::read_file_bytes;
using testing::read_le32;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
const std::string kMarker = std::string(4096, 'Q') + "end of the audio";

std::string put_be64(std::uint64_t v) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<char>(v);
  return out;
}

// Writes `head`, a hole that ends in the marker so that the file reaches `marker_end`, then
// `tail`. Returns the marker's offset.
std::uint64_t write_sparse(const std::filesystem::path& path, const std::string& head,
                           std::uint64_t marker_end, const std::string& tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const std::uint64_t marker_at = marker_end - kMarker.size();
  out.seekp(static_cast<std::streamoff>(marker_at));
  out.write(kMarker.data(), static_cast<std::streamsize>(kMarker.size()));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  return marker_at;
}

struct LargeBook {
  std::string name;
  // Makes the book at the path from its fixture; returns the marker's offset.
  std::function<std::uint64_t(const std::filesystem::path&)> make;
  double duration;
  bool tag_before_marker;  // so that the marker moves by the tag's growth
};

// The audio, then more than 2 GiB of space: the tags lead the file.
std::uint64_t audio_then_space(const std::filesystem::path& path, const char* fixture) {
  return write_sparse(path, read_file_bytes(testing::fixture_path(fixture)), 2 * kGiB + 65536, "");
}

// ftyp and mdat, a 64-bit `free` box of 4 GiB, then the moov with the tag.
std::uint64_t moov_past_4_gib(const std::filesystem::path& path) {
  const std::string m4b = read_file_bytes(testing::fixture_path("tone.m4b"));
  std::size_t moov = 0;
  while (m4b.compare(moov + 4, 4, "moov") != 0) moov += read_be32(m4b, moov);
  const std::uint64_t free_size = 4 * kGiB + 4096;
  const std::string head = m4b.substr(0, moov) + std::string("\0\0\0\1free", 8) +
                           put_be64(free_size);
  return write_sparse(path, head, moov + free_size, m4b.substr(moov));
}

// A data chunk of 3 GiB, then the fixture's ID3 chunk.
std::uint64_t data_chunk_of_3_gib(const std::filesystem::path& path) {
  const std::string wav = read_file_bytes(testing::fixture_path("tone.wav"));
  std::size_t data = 12;
  while (wav.compare(data, 4, "data") != 0) data += 8 + read_le32(wav, data + 4);
  const std::size_t after = data + 8 + read_le32(wav, data + 4);
  const std::uint32_t data_size = 3 * static_cast<std::uint32_t>(kGiB);
  const std::string tail = wav.substr(after);
  std::string head = wav.substr(0, data) + "data" + le32(data_size) +
                     wav.substr(data + 8, after - data - 8);
  head.replace(4, 4, le32(static_cast<std::uint32_t>(data + 8 + data_size + tail.size() - 8)));
  return write_sparse(path, head, data + 8 + data_size, tail);
}

const LargeBook kBooks[] = {
    {"long.mp3", [](const auto& p) { return audio_then_space(p, "tone.mp3"); }, 1.0, true},
    {"long.flac", [](const auto& p) { return audio_then_space(p, "tone.flac"); }, 1.0, true},
    {"long.m4b", moov_past_4_gib, 1.0, false},
    // 16-bit mono at 44.1 kHz.
    {"long.wav", data_chunk_of_3_gib, 3.0 * kGiB / (44100 * 2), false},
};

void PrintTo(const LargeBook& book, std::ostream* out) { *out << book.name; }

class LargeFiles : public ::testing::TestWithParam<LargeBook> {};

TEST_P(LargeFiles, ReadAndSaveLikeSmallOnes) {
  const LargeBook& book = GetParam();
  const testing::TempDir dir;
  const auto path = dir.path() / book.name;
  const std::uint64_t marker_at = book.make(path);
  const std::uint64_t old_size = std::filesystem::file_size(path);

  const Json before = testing::call_plugin("extract_metadata",
                                           Json{{"file_path", path_text(path)}, {"extract_cover", false}})
                          .json();
  EXPECT_EQ(before.value("title", ""), "A Tone");
  EXPECT_NEAR(before.value("duration", 0.0), book.duration, 0.1);

  // Longer than any padding the fixtures have: the audio must move.
  const std::string title(3000, 'T');
  const auto written = testing::write_metadata(Json{{"file_path", path_text(path)}, {"title", title}});
  ASSERT_EQ(written.result, (Json{{"status", "success"}}));

  const Json after = testing::call_plugin("extract_metadata",
                                          Json{{"file_path", path_text(path)}, {"extract_cover", false}})
                         .json();
  EXPECT_EQ(after.value("title", ""), title);
  EXPECT_NEAR(after.value("duration", 0.0), book.duration, 0.1);
  if (const auto tags = testing::mutagen_tags(path)) {
    EXPECT_EQ(tags->value("title", Json::array()), Json::array({title}));
  }

  const std::uint64_t new_size = std::filesystem::file_size(path);
  ASSERT_GT(new_size, old_size);
  const std::uint64_t growth = new_size - old_size;
  EXPECT_LT(growth, title.size() + 64 * 1024);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(marker_at + (book.tag_before_marker ? growth : 0)));
  std::string found(kMarker.size(), '\0');
  in.read(found.data(), static_cast<std::streamsize>(found.size()));
  EXPECT_TRUE(found == kMarker) << "the bytes after the tag moved by more than its growth";
}

INSTANTIATE_TEST_SUITE_P(Books, LargeFiles, ::testing::ValuesIn(kBooks),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           name[name.find('.')] = '_';
                           return name;
                         });

}  // namespace
}  // namespace quillmoor
