/*
 * Shrinks old tags that claim more than their holder has, in the stream itself, before TagLib
 * parses it. cut_claims_to_holders first finds the tags, then writes the smaller sizes, and
 * reports whether an ID3v2 tag was cut. That report must be handed to lay_out_cut_tags_anew after
 * parsing and before the save, since only then is there a tag object whose size can be reset.
 */
#include "tags/save/claim_bounds.h"

#include <aifffile.h>
#include <flacfile.h>
#include <id3v2header.h>
#include <mpegfile.h>
#include <wavfile.h>

#include <optional>

#include "tags/ape/ape_items.h"
#include "tags/mp4/mp4_metadata_mask.h"
#include "tags/mpeg/id3v2_space.h"
#include "tags/riff/riff_chunks.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

// The ID3v2 tag TagLib reads, in the container's holder.
std::optional<Id3v2Space> id3v2_space(Container container, ByteSource& bytes) {
  switch (container) {
    case Container::wav:
    case Container::aiff: {
      const auto chunk = tag_id3_chunk(bytes, container == Container::aiff);
      if (!chunk) return std::nullopt;
      return id3v2_space_in_chunk(bytes, chunk->offset, chunk->data_end());
    }
    case Container::mpeg:
    case Container::aac:
    case Container::flac:
      return id3v2_space_at_start(bytes);
    default:
      return std::nullopt;
  }
}

// ID3v2 access is not part of TagLib::File, so the concrete class is tried in turn. The result can
// be null, for other file types or where the file has no such tag.
TagLib::ID3v2::Tag* id3v2_tag_of(TagLib::File& file) {
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(&file)) return f->ID3v2Tag();
  if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(&file)) return f->ID3v2Tag();
  if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file)) return f->tag();
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(&file)) return f->ID3v2Tag();
  return nullptr;
}

}  // namespace

CutClaims cut_claims_to_holders(Container container, TagLib::IOStream& stream) {
  const TagLib::offset_t position = stream.tell();
  CutClaims cut;
  std::optional<Id3v2Space> id3v2;
  std::optional<ApeFooter> ape;
  {
    // Both searches end before the first write below, so neither sees a half-cut file.
    StreamBytes bytes(stream);
    id3v2 = id3v2_space(container, bytes);
    if (container == Container::ape || container == Container::musepack ||
        container == Container::wavpack) {
      ape = find_ape_footer(bytes);
    }
  }
  if (id3v2 && id3v2->cut()) {
    write_held_size(stream, *id3v2);
    cut.id3v2 = true;
  }
  // Not noted in the result: the footer is rewritten as that of an empty tag, so
  // lay_out_cut_tags_anew has nothing to reset for it.
  if (ape && ape->claims_past_start()) write_empty_ape_footer(stream, *ape);
  if (container == Container::mp4) cut_udta_to_moov(stream);
  stream.seek(position);  // where TagLib's RIFF reader starts
  return cut;
}

void lay_out_cut_tags_anew(TagLib::File& file, const CutClaims& cut) {
  if (!cut.id3v2) return;
  // A tag whose old size is 0 is given the usual padding (padding-kept-when-tag-fits.patch).
  if (TagLib::ID3v2::Tag* tag = id3v2_tag_of(file)) tag->header()->setTagSize(0);
}

}  // namespace quillmoor::tags
