// The APE tag at the end of a file and the ID3v1 tag after it, found and walked as TagLib's
// Monkey's Audio and WavPack readers find and parse them in the same bytes.
#include "tags/ape/ape_items.h"

#include <apefile.h>
#include <apetag.h>
#include <gtest/gtest.h>
#include <id3v1tag.h>
#include <tbytevectorstream.h>
#include <wavpackfile.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tags/mpeg/id3_layout.h"

namespace quillmoor::tags {
namespace {

std::string text(const TagLib::ByteVector& bytes) {
  return std::string(bytes.data(), bytes.size());
}

TagLib::ByteVector vector(const std::string& bytes) {
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// A header, an album, an artist and a front cover, the last, and the footer.
std::string ape_tag() {
  TagLib::APE::Tag tag;
  tag.setItem("Album", TagLib::APE::Item("Album", TagLib::String("An Album")));
  tag.setItem(
      "Cover Art (Front)",
      TagLib::APE::Item("Cover Art (Front)", vector(std::string("f.jpg\0image", 11)), true));
  tag.setItem("Artist", TagLib::APE::Item("Artist", TagLib::String("An Artist")));
  return text(tag.render());
}

std::string id3v1_tag() {
  TagLib::ID3v1::Tag tag;
  tag.setTitle("A Title");
  return text(tag.render());
}

struct Found {
  std::optional<std::uint64_t> id3v1;
  std::optional<std::uint64_t> footer;
};

Found ours(const std::string& bytes) {
  TagLib::ByteVector data = vector(bytes);
  TagLib::ByteVectorStream stream(data);
  StreamBytes file(stream);
  const auto footer = find_ape_footer(file);
  return {id3v1_offset(file), footer ? std::optional(footer->offset) : std::nullopt};
}

// Whether TagLib's reader of `File` finds an ID3v1 tag and an APE tag.
template <typename File>
std::pair<bool, bool> taglib_finds(const std::string& bytes) {
  TagLib::ByteVector data = vector(bytes);
  TagLib::ByteVectorStream stream(data);
  const File file(&stream, false);
  return {file.hasID3v1Tag(), file.hasAPETag()};
}

TEST(ApeItems, FooterAndId3v1WhereTagLibFindsThem) {
  const std::string audio(300, 'a');
  const std::string ape = ape_tag();
  const std::uint64_t ape_end = audio.size() + ape.size();
  struct Case {
    const char* what;
    std::string bytes;
    Found expected;
  };
  const Case cases[] = {
      {"APE tag, then ID3v1", audio + ape + id3v1_tag(), {ape_end, ape_end - 32}},
      {"APE tag at the end", audio + ape, {std::nullopt, ape_end - 32}},
      // The "TAG" 128 bytes before the end is the footer's own.
      {"APE footer, then 99 bytes", audio + ape + std::string(99, 'b'), {}},
      {"128 bytes from TAG", "TAG" + std::string(125, 'b'), {0, std::nullopt}},
      {"129 bytes from TAG", "TAG" + std::string(126, 'b'), {}},
      {"130 bytes, TAG at 2", "bbTAG" + std::string(125, 'b'), {2, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Found found = ours(c.bytes);
    EXPECT_EQ(found.id3v1, c.expected.id3v1);
    EXPECT_EQ(found.footer, c.expected.footer);
    const std::pair expected(c.expected.id3v1.has_value(), c.expected.footer.has_value());
    EXPECT_EQ(taglib_finds<TagLib::APE::File>(c.bytes), expected);
    EXPECT_EQ(taglib_finds<TagLib::WavPack::File>(c.bytes), expected);
  }
}

// Four bytes, little-endian, at `at`.
void set_field(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The walk meets the items TagLib parses: it stops where TagLib stops, and takes a value running
// into the footer as far as the items go.
TEST(ApeItems, WalkMeetsTheItemsTagLibParses) {
  const std::string audio(300, 'a');
  const std::string file = audio + ape_tag();
  const std::size_t footer = file.size() - 32;
  const std::size_t first = audio.size() + 32;  // past the header: the album
  const std::size_t cover = file.find("Cover Art") - 8;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"as rendered", [](std::string&) {}},
      {"one item more counted", [&](std::string& b) { set_field(b, footer + 16, 4); }},
      {"one item fewer counted", [&](std::string& b) { set_field(b, footer + 16, 2); }},
      {"the cover's value 20 bytes into the footer",
       [&](std::string& b) { set_field(b, cover, 31); }},
      {"the cover's value past the items", [&](std::string& b) { set_field(b, cover, 100000); }},
      {"no key's end",
       [&](std::string& b) { b.replace(first + 8, footer - first - 8, footer - first - 8, 'K'); }},
      {"10 bytes of items, one with a one-byte key",
       [&](std::string& b) {
         set_field(b, footer + 12, 42);
         b.replace(footer - 10, 10, std::string("\0\0\0\0\0\0\0\0K\0", 10));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = file;
    c.damage(bytes);
    TagLib::ByteVector data = vector(bytes);
    TagLib::ByteVectorStream stream(data);
    std::set<std::string> taglib_keys;
    std::size_t taglib_cover = 0;
    {
      TagLib::WavPack::File taglib(&stream, false);
      ASSERT_TRUE(taglib.hasAPETag());
      for (const auto& [key, item] : taglib.APETag()->itemListMap()) {
        taglib_keys.insert(key.to8Bit());
        if (item.type() == TagLib::APE::Item::Binary) taglib_cover = item.binaryData().size();
      }
    }
    StreamBytes source(stream);
    const auto found = find_ape_footer(source);
    ASSERT_TRUE(found);
    std::set<std::string> keys;
    std::size_t cover_length = 0;
    walk_ape_items(source, *found, [&](const ApeItem& item) {
      std::string key(item.key);
      for (char& k : key) k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
      keys.insert(key);
      if (item.type() == ApeItemType::binary) cover_length = item.value_length;
    });
    EXPECT_EQ(keys, taglib_keys);
    EXPECT_EQ(cover_length, taglib_cover);
  }
}

}  // namespace
}  // namespace quillmoor::tags
