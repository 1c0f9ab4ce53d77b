// Every fixture of the manifest read through TagFile: container choice, primary tag, the text of
// each field by its native key, pictures in tag order with their MIME kind, and the duration.
#include "tags/tag_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "fixtures.h"
#include "memory_file.h"
#include "packed_bytes.h"
#include "test_config.h"
#include "test_support.h"

namespace quillmoor {
namespace {

using testing::fixture_entries;
using testing::fixture_path;
using testing::le32;
using testing::path_text;

// Manifest container names to the values TagFile should report. The lookup uses at(), so a name
// missing here throws and fails the test instead of being skipped.
const std::map<std::string, Container> kContainerNames = {
    {"mpeg", Container::mpeg},         {"aac", Container::aac},
    {"wav", Container::wav},           {"aiff", Container::aiff},
    {"mp4", Container::mp4},           {"flac", Container::flac},
    {"opus", Container::opus},         {"ogg_vorbis", Container::ogg_vorbis},
    {"speex", Container::speex},       {"ape", Container::ape},
    {"musepack", Container::musepack}, {"wavpack", Container::wavpack},
};

// Keyed by the same manifest string as kContainerNames: a container added there needs a row here
// too once one of its fixtures is tagged.
const std::map<std::string, TagType> kPrimaryTags = {
    {"mpeg", TagType::id3v2},
    {"aac", TagType::id3v2},
    {"wav", TagType::id3v2},
    {"aiff", TagType::id3v2},
    {"mp4", TagType::mp4_ilst},
    {"flac", TagType::vorbis_comments},
    {"opus", TagType::vorbis_comments},
    {"ogg_vorbis", TagType::vorbis_comments},
    {"speex", TagType::vorbis_comments},
    {"ape", TagType::ape},
    {"musepack", TagType::ape},
    {"wavpack", TagType::ape},
};

const std::map<std::string, MimeKind> kKindNames = {
    {"png", MimeKind::png},   {"jpeg", MimeKind::jpeg}, {"tiff", MimeKind::tiff},
    {"bmp", MimeKind::bmp},   {"gif", MimeKind::gif},   {"other", MimeKind::other},
    {"none", MimeKind::none},
};

// Each row pairs the key asked of the tag with its name in the manifest's "fields". A new row is
// checked on every tagged fixture, so manifests that leave the field out then claim it is absent.
constexpr std::pair<ItemKey, const char*> kFields[] = {
    {ItemKey::track_title, "title"}, {ItemKey::track_artist, "artist"},
    {ItemKey::album_title, "album"}, {ItemKey::genre, "genre"},
    {ItemKey::comment, "comment"},
};

TEST(TagFile, ReadsEveryFixtureAsItsManifestDescribes) {
  for (const Json& entry : fixture_entries()) {
    const std::string name = entry.at("name");
    SCOPED_TRACE(name);
    const auto file = TagFile::open(path_text(fixture_path(name)));
    if (!entry.at("opens").get<bool>()) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->container(), kContainerNames.at(entry.at("container")));
    EXPECT_NEAR(file->duration(), entry.at("duration").get<double>(),
                entry.at("tolerance").get<double>() + 1e-12);

    const Tag* tag = file->primary_tag();
    if (!entry.at("tagged").get<bool>()) {
      EXPECT_EQ(tag, nullptr);
      continue;
    }
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->type(), kPrimaryTags.at(entry.at("container")));

    const Json& fields = entry.at("fields");
    for (const auto& [key, field] : kFields) {
      SCOPED_TRACE(field);
      const auto text = tag->first_text(key);
      if (fields.contains(field)) {
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, fields.at(field).get<std::string>());
      } else {
        EXPECT_FALSE(text.has_value()) << *text;
      }
    }
    const auto description = tag->description_text();
    if (fields.contains("description")) {
      EXPECT_EQ(description, fields.at("description").get<std::string>());
    } else {
      EXPECT_FALSE(description.has_value()) << *description;
    }

    const std::vector<Picture> pictures = tag->pictures();
    const Json& expected = entry.at("pictures");
    ASSERT_EQ(pictures.size(), expected.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      SCOPED_TRACE("picture " + std::to_string(i));
      EXPECT_EQ(pictures[i].mime_kind, kKindNames.at(expected[i].at("kind")));
      EXPECT_EQ(pictures[i].picture_type, expected[i].at("type").get<std::uint32_t>());
      const std::string image = expected[i].at("file");
      EXPECT_TRUE(pictures[i].data == testing::read_file_bytes(fixture_path(image))) << image;
    }
  }
}

// Whichever read of a file starts to fail, in every container, the file opens as nothing rather
// than as what the reader made of the bytes it did not get.
TEST(TagFile, AFileWhoseReadFailsOpensAsNothing) {
  for (const Json& entry : fixture_entries()) {
    if (!entry.at("opens").get<bool>() || !entry.at("tagged").get<bool>()) continue;
    const std::string name = entry.at("name");
    if (name.find('/') != std::string::npos) continue;  // one plain tone per container
    SCOPED_TRACE(name);
    const std::string bytes = testing::read_file_bytes(fixture_path(name));
    auto whole = std::make_unique<testing::MemoryFile>(bytes);
    const testing::MemoryFile& counted = *whole;
    const auto opened = TagFile::open(name, std::move(whole));
    ASSERT_NE(opened, nullptr);
    const std::size_t reads = counted.reads().size();
    for (std::size_t fail_at = 1; fail_at <= reads; ++fail_at) {
      EXPECT_EQ(TagFile::open(name, std::make_unique<testing::MemoryFile>(bytes, fail_at)), nullptr)
          << "read " << fail_at << " of " << reads;
    }
  }
}

TEST(TagFile, OpensNothingOutsideTheContainerTable) {
  const testing::TempDir dir;
  for (const char* name : {"tone.wma", "tone", ".mp3", "tone.mp3.bak", "missing.mp3"}) {
    // The copies all hold the bytes of tone.mp3, so only their names differ. missing.mp3 is the
    // reverse case: a name with the mp3 extension and no file behind it.
    if (std::string(name) != "missing.mp3") testing::copy_fixture("tone.mp3", dir.path(), name);
    EXPECT_EQ(TagFile::open(path_text(dir.path() / name)), nullptr) << name;
  }
  // A directory that exists, then an empty path: both must give null rather than throw.
  EXPECT_EQ(TagFile::open(path_text(dir.path())), nullptr);
  EXPECT_EQ(TagFile::open(""), nullptr);
}

// A Musepack SV7 header (56 bytes) of `frames` frames at 44.1 kHz. TagLib takes its gapless word
// from bytes 5 to 8, the frame count's upper bytes and the first of `flags`: 0x81 there sets the
// word's flag and 16 unused samples in the last frame.
std::string sv7_header(std::uint32_t frames, std::uint32_t flags) {
  const std::string header = "MP+\x07" + le32(frames) + le32(flags);
  return header + std::string(56 - header.size(), '\0');
}

// Headers whose counts give no samples, where TagLib's unsigned differences wrapped to a day or
// more: a file that ends inside its header, and differences that would go below 0.
TEST(TagFile, MusepackHeadersWithoutSamplesHaveNoDuration) {
  const std::string id3v2_header("ID3\x04\0\0\0\0\0\0", 10);
  const std::string audio(2048, '\0');
  // SV8: a stream header of 0 samples, 100 of them the silence at the start.
  const std::string sv8 = std::string("MPCKSH\x0c\0\0\0\0\x08\x00\x64\x00\x11", 15);
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"the file ends inside the SV7 header", id3v2_header + "MP+\x07" + le32(0)},
      {"no frames, 576 samples of the last unused", sv7_header(0, 0) + audio},
      {"no frames, gapless, 16 samples of the last unused", sv7_header(0, 0x81) + audio},
      {"SV8: more silence at the start than samples", sv8 + audio},
  };
  const testing::TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto path = dir.path() / "cut.mpc";
    testing::write_file_bytes(path, c.bytes);
    const auto file = TagFile::open(path_text(path));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->duration(), 0.0);
  }
}

}  // namespace
}  // namespace quillmoor
