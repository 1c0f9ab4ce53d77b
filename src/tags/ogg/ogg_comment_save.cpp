#include "tags/ogg/ogg_comment_save.h"

#include <oggpage.h>
#include <opusfile.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tags/ogg/ogg_pages.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {
namespace {

constexpr unsigned kGrowthPadding = 1024;

// Where the bytes of the comment packet (packet 1) lie, in order, and the pages that hold them.
struct CommentBytes {
  std::vector<ByteRange> runs;
  std::vector<std::uint64_t> pages;
  std::uint64_t length = 0;
};

// Read page after page from the first "OggS", as TagLib's Ogg reader reads them.
std::optional<CommentBytes> comment_bytes(ByteSource& file) {
  const auto start = find(file, "OggS", 0);
  if (!start) return std::nullopt;
  CommentBytes comment;
  std::size_t packet = 0;
  for (std::uint64_t offset = *start;;) {
    const auto page = ogg_page(file, offset);
    if (!page) return std::nullopt;
    std::uint64_t data = page->offset + 27 + page->segments.size();
    for (const char lacing : page->segments) {
      const auto size = static_cast<unsigned char>(lacing);
      if (packet == 1) {
        if (comment.pages.empty() || comment.pages.back() != page->offset)
          comment.pages.push_back(page->offset);
        if (!comment.runs.empty() && comment.runs.back().end() == data) {
          comment.runs.back().length += size;
        } else if (size > 0) {
          comment.runs.push_back({data, size});
        }
        comment.length += size;
      }
      data += size;
      if (size < 255 && ++packet == 2) return comment;
    }
    if (page->last_of_stream) return std::nullopt;
    offset += page->size;
  }
}

// The comment packet as the codec's save renders it; none for a codec that allows no padding.
std::optional<TagLib::ByteVector> comment_packet(TagLib::Ogg::File& file) {
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file); vorbis && vorbis->tag()) {
    return TagLib::ByteVector("\x03vorbis", 7) + vorbis->tag()->render(true);
  }
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(&file); opus && opus->tag()) {
    return TagLib::ByteVector("OpusTags", 8) + opus->tag()->render(false);
  }
  return std::nullopt;
}

void write_at(TagLib::IOStream& stream, std::uint64_t offset, const TagLib::ByteVector& bytes) {
  stream.seek(static_cast<TagLib::offset_t>(offset));
  stream.writeBlock(bytes);
}

}  // namespace

bool save_ogg_comment(TagLib::Ogg::File& file, TagLib::IOStream& stream) {
  auto packet = comment_packet(file);
  if (!packet) return file.save();
  StreamBytes bytes(stream);
  const auto old = comment_bytes(bytes);
  if (!old || packet->size() > old->length) {
    packet->resize(packet->size() + kGrowthPadding, '\0');
    file.setPacket(1, *packet);
    return file.TagLib::Ogg::File::save();
  }
  packet->resize(static_cast<unsigned>(old->length), '\0');
  unsigned done = 0;
  for (const ByteRange& run : old->runs) {
    write_at(stream, run.offset, packet->mid(done, static_cast<unsigned>(run.length)));
    done += static_cast<unsigned>(run.length);
  }
  // The page reads its data back from the stream, so its rendering carries the new checksum.
  for (const std::uint64_t offset : old->pages) {
    const TagLib::Ogg::Page page(&file, static_cast<TagLib::offset_t>(offset));
    write_at(stream, offset + 22, page.render().mid(22, 4));
  }
  return true;
}

}  // namespace quillmoor::tags
