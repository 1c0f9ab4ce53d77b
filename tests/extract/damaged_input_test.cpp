// Damaged files: every container's fixture cut short at several points and with bytes flipped,
// and the inputs that once showed a fault (tests/damaged). Each extraction must still succeed
// with what can be filled, each write must save, growing the file by no more than it writes, or
// leave the file as it was, and (under the sanitizers) nothing may touch memory it does not own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/image.h"
#include "stderr_capture.h"
#include "test_support.h"
#include "write/write_metadata.h"

namespace quillmoor {
namespace {

using testing::path_text;

// The cut points: inside the first header bytes, inside tags and audio, and just before the end
// where trailing tags (ID3v1, APE) sit.
std::vector<std::size_t> cut_points(std::size_t size) {
  std::vector<std::size_t> cuts = {0, 1, 3, 4, 10, 32, 64, 200, 1024};
  for (std::size_t part : {4, 2}) cuts.push_back(size / part);
  cuts.push_back(size * 3 / 4);
  for (std::size_t back : {1, 31, 129, 160}) {
    if (size > back) cuts.push_back(size - back);
  }
  std::erase_if(cuts, [&](std::size_t cut) { return cut >= size; });
  return cuts;
}

// Flips a few bytes: half the variants near the start and end, where headers and tags are.
std::vector<std::string> flipped_variants(const std::string& original, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> variants;
  for (int variant = 0; variant < 24; ++variant) {
    std::string bytes = original;
    const std::size_t span =
        variant % 2 == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), 512);
    const int flips = 1 + variant % 8;
    for (int i = 0; i < flips; ++i) {
      std::size_t at = random() % span;
      if (variant % 4 == 3) at = bytes.size() - 1 - at;
      bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
    }
    variants.push_back(std::move(bytes));
  }
  return variants;
}

void expect_success(const std::filesystem::path& path) {
  const auto result =
      testing::call_plugin("extract_metadata", Json{{"file_path", path_text(path)}});
  ASSERT_EQ(result.code, 0) << result.text.value_or("(no result)");
  const Json metadata = result.json();
  EXPECT_TRUE(metadata.at("format").is_string());
  EXPECT_TRUE(metadata.at("duration").is_number_float());
  if (metadata.contains("cover_url")) {
    // A cover that is named is there, and whole.
    EXPECT_GT(std::filesystem::file_size(testing::utf8_path(metadata.at("cover_url"))), 0u);
  }
}

TEST(DamagedInput, TruncatedAndBitFlippedFilesStillSucceed) {
  std::uint32_t seed = 1;
  for (const Json& entry : testing::fixture_entries()) {
    const std::string name = entry.at("name");
    if (name.rfind("tone.", 0) != 0 && name.rfind("pictures/", 0) != 0) continue;
    SCOPED_TRACE(name);
    const std::string original = testing::read_file_bytes(testing::fixture_path(name));
    const auto file_name = testing::fixture_path(name).filename();

    std::vector<std::string> damaged;
    for (std::size_t cut : cut_points(original.size())) damaged.push_back(original.substr(0, cut));
    for (auto& variant : flipped_variants(original, seed++)) damaged.push_back(std::move(variant));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      SCOPED_TRACE("variant " + std::to_string(i));
      const testing::TempDir dir;
      const auto path = dir.path() / file_name;
      testing::write_file_bytes(path, damaged[i]);
      expect_success(path);
    }
  }
}

// The kept inputs, what each once did, and the error a write of an audio input must now give
// (empty: any result that saves, or that fails and changes nothing). An input named as an image
// is a cover: converted the way a write converts one, and written into a tagged book.
struct KeptInput {
  const char* file;
  const char* fault;
  const char* write_error;
};

constexpr KeptInput kKeptInputs[] = {
    {"m4b-box-past-end.m4b",
     "a box after the moov claims 3.4 GB; a long title replaced the 14 KB after the moov by 67 MB "
     "of zeros and reported success",
     "past the end of the file"},
    {"ogg-length-past-int.ogg",
     "granule positions 6.5e15 samples apart: TagLib's length in milliseconds overflowed its int "
     "(undefined behaviour, reported by UBSan)",
     "beyond what its length can hold"},
    {"ogg-last-page-between-windows.ogg",
     "an \"OggS\" that straddles two of the windows TagLib's rfind reads: TagLib took an earlier "
     "page as the last, whose granule position overflowed its length in milliseconds (UBSan), "
     "while our check looked at the true last page",
     "beyond what its length can hold"},
    {"ogg-last-page-between-windows-2.ogg",
     "the same, with a granule position of 4.7e18 on the page TagLib took as the last",
     "beyond what its length can hold"},
    {"ape-length-past-int-old-header.ape",
     "a \"MAC \" of version 0 far into the file, whose old-style header claims more sample frames "
     "than TagLib's int length in milliseconds holds (UBSan); its tags are now read and written "
     "without audio properties",
     ""},
    {"ape-length-past-int-old-header-2.ape", "the same behind 13 KB of an MP4, at version 111", ""},
    {"ape-length-past-int-new-header.ape",
     "a \"MAC \" of version 28793 inside an MP4's first box: the header after its descriptor "
     "claims more sample frames than TagLib's int length holds (UBSan)",
     ""},
    {"m4a-item-type-past-enum.m4a",
     "a freeform item whose data box has type 256: TagLib kept it in its AtomDataType enum, which "
     "ends at 255 (undefined behaviour, reported by UBSan)",
     "which no MP4 type has"},
    {"m4a-length-past-int.m4a",
     "an audio track whose media header gives 3.6e10 ms: TagLib's int length in milliseconds "
     "overflowed (undefined behaviour, reported by UBSan)",
     "beyond what its length can hold"},
    {"aiff-rate-past-int.aiff",
     "an AIFF whose COMM chunk gives a sample rate of about 2^8000 Hz: TagLib rounded it into its "
     "int sample rate (undefined behaviour, reported by UBSan)",
     "beyond any rate"},
    {"mpc-length-past-int.mpc",
     "a Musepack SV8 stream header whose sample count gives a length in milliseconds past "
     "TagLib's int (undefined behaviour, reported by UBSan)",
     "Failed to get tag"},
    {"flac-length-past-int.flac",
     "a STREAMINFO whose sample count gives 2.6e9 ms, past TagLib's int length (undefined "
     "behaviour, reported by UBSan)",
     ""},
    {"m4a-long-title-save-blowup.m4a",
     "a moov with a box that runs past its end, then a top-level box claiming 32 MB: TagLib took "
     "garbage for a chunk offset table and a long title's save rewrote billions of its entries "
     "(minutes, gigabytes) before the save was refused",
     "lie outside its tags"},
    {"id3-rva2-channel-past-enum.mp3",
     "an RVA2 frame with channel types 0xc1 and 0x41: TagLib kept them in its ChannelType enum, "
     "which ends at 8 (undefined behaviour, reported by UBSan)",
     ""},
    {"id3-sylt-format-past-enum.mp3",
     "a SYLT frame with timestamp format 0x74 and content type 0x99, past TagLib's enums "
     "(undefined behaviour, reported by UBSan)",
     ""},
    {"id3-etco-format-past-enum.mp3",
     "an ETCO frame with timestamp format 0x74, past TagLib's TimestampFormat enum (undefined "
     "behaviour, reported by UBSan)",
     ""},
    {"cover-riff-cut-short.webp",
     "six bytes that start like a WebP: decoding threw out of the cover conversion, failing the "
     "write instead of keeping the unconverted cover",
     ""},
    {"wav-id3-chunk-claims-256mib.wav",
     "a 78-byte WAV whose \"ID3 \" chunk holds a 10-byte ID3v2 header claiming 268,435,455 "
     "bytes: the save kept the claim as the tag's space and answered success with a "
     "268,435,534-byte file (2.3 s, 792 MB of memory)",
     ""},
    {"m4a-empty-cover-item.m4a",
     "an MP4 \"covr\" item whose data box is empty (made from TagLib's ilst-is-last.m4a): "
     "comparing the item maps before and after the edit handed memcmp a null pointer in TagLib's "
     "ByteVector::operator== (undefined behaviour, reported by UBSan)",
     ""},
};

bool is_cover(const std::string& file) {
  for (const char* extension : {".webp", ".png", ".jpg", ".gif", ".bmp", ".tiff"}) {
    if (file.ends_with(extension)) return true;
  }
  return false;
}

// The most a write of `params` may add to a file: what the new tags hold of it (its text and
// cover, counted twice for the text's encodings, a description written to two fields and the
// cover's base64 text in Ogg), the usual 1024 bytes of padding for each of two tags, and 4 KiB for
// the frames, boxes and blocks around them. A save that kept a claimed size grew by megabytes.
std::uintmax_t most_added_by(const Json& params) {
  std::uintmax_t bytes = 0;
  for (const char* key : {"title", "artist", "album", "genre", "description"}) {
    if (params.contains(key)) bytes += params.at(key).get<std::string>().size();
  }
  if (params.contains("cover_path")) {
    bytes += std::filesystem::file_size(testing::utf8_path(params.at("cover_path")));
  }
  return 2 * bytes + 2 * 1024 + 4096;
}

// Writes `params` into `book`: it saves, growing the book by no more than the write adds, or fails
// and leaves the book as it was; either way nothing is left beside it. Where `error` is given, the
// write must save when it is empty, and else fail with it in its message.
void expect_saved_or_unchanged(const std::filesystem::path& book, Json params,
                               const std::optional<std::string>& error) {
  params["file_path"] = path_text(book);
  const std::string before = testing::read_file_bytes(book);
  const std::set<std::string> files = testing::file_names_in(book.parent_path());
  const MethodResult written = handle_write_metadata(params);
  if (!written.ok()) {
    EXPECT_EQ(testing::read_file_bytes(book), before);
    if (error) {
      EXPECT_FALSE(error->empty()) << "the write failed: " << written.error();
      EXPECT_NE(written.error().find(*error), std::string::npos) << written.error();
    }
  } else {
    EXPECT_TRUE(!error || error->empty()) << "the write was expected to fail";
    EXPECT_LE(std::filesystem::file_size(book), before.size() + most_added_by(params))
        << "the save grew the file past what it writes";
  }
  EXPECT_EQ(testing::file_names_in(book.parent_path()), files);
}

// A long title, a description and a cover; then empty ones.
Json growing_write() {
  return {{"title", std::string(3000, 't')},
          {"description", std::string(2000, 'd')},
          {"cover_path", path_text(testing::write_fixture("cover.png"))}};
}
const Json kShrinkingWrite = {{"title", ""}, {"description", ""}};

TEST(DamagedInput, KeptInputsReadAndSaveOrStayAsTheyWere) {
  testing::StderrCapture quiet;
  for (const KeptInput& input : kKeptInputs) {
    SCOPED_TRACE(std::string(input.file) + ": " + input.fault);
    const std::string bytes = testing::read_file_bytes(testing::damaged_input(input.file));
    const testing::TempDir dir;
    if (is_cover(input.file)) {
      if (const auto image = decode_image(bytes); image.ok()) {
        EXPECT_TRUE(encode_jpeg(image.value(), 90).ok());
      }
      const auto book = dir.path() / "book.m4a";
      std::filesystem::copy_file(testing::write_fixture("tagged.m4a"), book);
      testing::write_file_bytes(dir.path() / input.file, bytes);
      expect_saved_or_unchanged(book, {{"cover_path", path_text(dir.path() / input.file)}},
                                input.write_error);
      continue;
    }
    const auto path = dir.path() / input.file;
    testing::write_file_bytes(path, bytes);
    expect_success(path);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    testing::write_file_bytes(path, bytes);
    expect_saved_or_unchanged(path, growing_write(), input.write_error);
    expect_saved_or_unchanged(path, kShrinkingWrite, input.write_error);
  }
}

// The fuzzers' seeds (tests/fixtures/seed_set.py): tags holding every kind of item TagLib parses,
// in every container. Each reads, and takes a long title, a description and a cover where the
// writer serves its container (it writes no tag into Musepack, WavPack or Speex files).
TEST(DamagedInput, EverySeedReadsAndSaves) {
  testing::StderrCapture quiet;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::fixture_root() / "seeds")) {
    const std::string name = entry.path().filename().string();
    if (name == "stamp" || is_cover(name)) continue;
    SCOPED_TRACE(name);
    ++seeds;
    const testing::TempDir dir;
    const auto path = dir.path() / name;
    std::filesystem::copy_file(entry.path(), path);
    expect_success(path);
    const std::string extension = entry.path().extension().string();
    const bool unserved = extension == ".mpc" || extension == ".wv" || extension == ".spx";
    expect_saved_or_unchanged(path, growing_write(), unserved ? "Failed to get tag" : "");
  }
  EXPECT_GT(seeds, 30);
}

// The peer projects' test files that the reference check reads (the peer_references fixture
// takes them out of their tarballs): other writers' layouts and damaged files, which reach parsers
// our own fixtures do not. Each reads, and each write saves or leaves it as it was (many are
// damaged: the reference check says which refuse and why).
TEST(DamagedInput, EveryPeerFileReadsAndSavesOrStaysAsItWas) {
  testing::StderrCapture quiet;
  int files = 0;
  for (const auto& project :
       std::filesystem::directory_iterator(testing::fixture_root() / "peer-files")) {
    if (!project.is_directory()) continue;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(project.path() / "files")) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(path_text(entry.path()));
      ++files;
      const testing::TempDir dir;
      const auto path = dir.path() / entry.path().filename();
      std::filesystem::copy_file(entry.path(), path);
      expect_success(path);
      for (const Json& write : {growing_write(), kShrinkingWrite}) {
        expect_saved_or_unchanged(path, write, std::nullopt);
      }
    }
  }
  EXPECT_GT(files, 200);
}

}  // namespace
}  // namespace quillmoor
