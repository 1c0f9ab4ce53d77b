// Pictures stored by our tag writer and read back by our tag reader keep the type they were
// written with, as far as the format can record one: APE keys one item per type 0 to 20 by name,
// and MP4 covers carry no type, so they come back as type 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tags/tag_editor.h"
#include "tags/tag_file.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::TempDir;
using testing::write_fixture;
using testing::write_fixture_bytes;

struct Case {
  const char* fixture;
  TagType tag_type;
  std::vector<std::uint32_t> written;
  std::vector<std::uint32_t> read;           // in any order: APE items are stored by key
  std::vector<std::string> keys_by_mutagen;  // the APE item keys on disk; empty: not checked
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.fixture; }

std::vector<std::uint32_t> all_ape_types() {
  std::vector<std::uint32_t> types;
  for (std::uint32_t type = 0; type <= 20; ++type) types.push_back(type);
  return types;
}

std::vector<std::uint32_t> with(std::vector<std::uint32_t> types, std::uint32_t extra) {
  types.push_back(extra);
  return types;
}

// Replaces the fixture's pictures with PNG pictures of the written types through our writer.
void write_pictures(const fs::path& file, TagType tag_type,
                    const std::vector<std::uint32_t>& types) {
  auto opened = EditableFile::open(path_text(file));
  ASSERT_TRUE(opened.ok()) << opened.error();
  EditableFile& editable = *opened.value();
  ASSERT_TRUE(editable.read(EditableFile::ReadMode::relaxed).ok());
  WritableTag* tag = editable.find_tag(tag_type);
  ASSERT_NE(tag, nullptr);
  tag->remove_pictures([](std::uint32_t) { return true; });
  for (std::uint32_t type : types) {
    Picture picture;
    picture.picture_type = type;
    picture.mime_kind = MimeKind::png;
    picture.mime_text = "image/png";
    picture.description = "type " + std::to_string(type);
    picture.data = write_fixture_bytes("cover.png");
    tag->add_picture(picture);
  }
  const Status saved = editable.save();
  ASSERT_TRUE(saved.ok()) << saved.error();
}

class TagPictureTypes : public ::testing::TestWithParam<Case> {};

TEST_P(TagPictureTypes, ReadBackAsWritten) {
  const Case& c = GetParam();
  const TempDir dir;
  const fs::path file = dir.path() / c.fixture;
  fs::copy_file(write_fixture(c.fixture), file);
  write_pictures(file, c.tag_type, c.written);
  if (HasFatalFailure()) return;

  const auto reread = TagFile::open(path_text(file));
  ASSERT_TRUE(reread && reread->primary_tag());
  std::vector<std::uint32_t> types;
  for (const Picture& picture : reread->primary_tag()->pictures()) {
    types.push_back(picture.picture_type);
    EXPECT_EQ(picture.data, write_fixture_bytes("cover.png"));
    EXPECT_EQ(picture.mime_kind, MimeKind::png);
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, c.read);

  if (c.keys_by_mutagen.empty()) return;
  const auto tags = testing::mutagen_tags(file);
  if (!tags) return;  // mutagen cannot run here (Windows under Wine)
  std::vector<std::string> keys;
  for (const Json& picture : (*tags)["pictures"]) keys.push_back(picture["key"]);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, c.keys_by_mutagen);
}

INSTANTIATE_TEST_SUITE_P(
    OwnWriterAndReader, TagPictureTypes,
    ::testing::Values(
        // Every type with a key survives; a type beyond the table has no key and is not stored.
        Case{"tagged.ape", TagType::ape, with(all_ape_types(), 30), all_ape_types(), {}},
        // The two icon types, which are easily swapped, under the keys other programs use.
        Case{"tagged.ape",
             TagType::ape,
             {3, 2, 1},
             {1, 2, 3},
             {"Cover Art (Front)", "Cover Art (Icon)", "Cover Art (Png Icon)"}},
        Case{"tagged.m4a", TagType::mp4_ilst, {3, 4, 0, 17}, {0, 0, 0, 0}, {}}));

}  // namespace
}  // namespace quillmoor
