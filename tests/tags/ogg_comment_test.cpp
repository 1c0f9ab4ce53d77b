// The walk of an Ogg comment before TagLib parses it, over files as taggers write them: with the
// pictures' bytes not needed, the pictures it lists undecoded are the ones TagLib lists, and
// TagLib, parsing the same stream after it, is kept from decoding any; its other fields stay.
// Where one picture is past the walk (a description longer than what it decodes), TagLib is left
// all of them, so that their order stays TagLib's.
#include <gtest/gtest.h>
#include <tbytevectorstream.h>
#include <xiphcomment.h>

#include <memory>
#include <string>

#include "fixtures.h"
#include "platform/file_access.h"
#include "taglib_files.h"
#include "tags/ogg/ogg_read_plan.h"

namespace quillmoor::tags {
namespace {

TagLib::Ogg::XiphComment& comment_of(TagLib::File& file) {
  auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag());
  EXPECT_NE(comment, nullptr);
  return *comment;
}

TEST(OggCommentWalk, ListsTagLibsPicturesAndKeepsTagLibFromDecodingThem) {
  struct Stream {
    const char* name;
    const char* extension;
    std::size_t mark;  // the codec's mark before the comments
    bool hidden;
  };
  for (const Stream& ogg :
       {Stream{"book.ogg", "ogg", 7, true}, Stream{"book.opus", "opus", 8, true},
        Stream{"book.spx", "spx", 0, true}, Stream{"two.opus", "opus", 8, false}}) {
    SCOPED_TRACE(ogg.name);
    const std::string path = testing::write_fixture(std::string("covered/") + ogg.name).string();
    const std::string bytes = testing::write_fixture_bytes(std::string("covered/") + ogg.name);
    TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
    TagLib::ByteVectorStream plain(data);
    const auto full = testing::open_taglib_file(ogg.extension, plain);
    const TagLib::List<TagLib::FLAC::Picture*> expected = comment_of(*full).pictureList();
    ASSERT_FALSE(expected.isEmpty());

    auto file = ReadOnlyFile::open(path);
    ASSERT_TRUE(file.ok());
    ReadStream stream(path, std::make_unique<ReadOnlyFile>(std::move(file.value())));
    const VorbisCommentWalk walked = plan_ogg_comment_reads(stream, ogg.mark, true);
    const auto parsed = testing::open_taglib_file(ogg.extension, stream);
    EXPECT_EQ(comment_of(*parsed).fieldListMap(), comment_of(*full).fieldListMap());
    EXPECT_TRUE(walked.empty_fields.empty());
    if (!ogg.hidden) {
      EXPECT_EQ(comment_of(*parsed).pictureList().size(), expected.size());
      EXPECT_TRUE(walked.undecoded.empty());
      continue;
    }
    EXPECT_TRUE(comment_of(*parsed).pictureList().isEmpty());
    ASSERT_EQ(walked.undecoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const PictureHead& head = walked.undecoded[i];
      const TagLib::FLAC::Picture& picture = *expected[static_cast<unsigned int>(i)];
      EXPECT_EQ(head.picture.picture_type, static_cast<std::uint32_t>(picture.type()));
      EXPECT_EQ(head.picture.mime_text, picture.mimeType().to8Bit(true));
      EXPECT_EQ(head.picture.description, picture.description().to8Bit(true));
      EXPECT_EQ(head.size, picture.data().size());
      const std::string image(picture.data().data(), picture.data().size());
      const std::string start = head.image_start();
      EXPECT_GE(start.size(), 4000u);
      EXPECT_EQ(start, image.substr(0, start.size()));
    }
  }
}

}  // namespace
}  // namespace quillmoor::tags
