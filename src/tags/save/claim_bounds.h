// Before TagLib parses a file for an edit, every old tag is shown to it no larger than what holds
// it. TagLib takes the size a tag claims for the tag's space and keeps that space when it saves
// the tag, so a claim past the tag's chunk, box or file made a save write the claim out as padding
// (a 78-byte WAV became 256 MiB) or rewrite bytes that are not the tag's. A claim past its bound
// is damage, and is cut, in the edit's content, to what the holder holds of the tag: an ID3v2 tag
// to its chunk in WAV and AIFF and to its frames and padding at the start of MPEG, ADTS and FLAC
// files (mpeg/id3v2_space.h), an APE tag that claims more than the file holds before its footer
// to the footer alone (an empty tag), the first moov's udta to its moov. A cut ID3v2 tag is then
// laid out anew with the usual 1024 bytes of padding, never kept at its claimed size. The cut
// bytes lie inside what the save rewrites anyway (the save layouts bound the old tags alike) and
// reach the file only with a save. Boxes inside the udta that do not fit each other take the
// damaged-tag path (mp4/mp4_metadata_mask.h); FLAC blocks that claim more than the file make it
// invalid to TagLib. Internal to src/tags.
#pragma once

#include <tfile.h>
#include <tiostream.h>

#include "tags/tag_model.h"

namespace quillmoor::tags {

// What the cut left for TagLib to lay out anew.
struct CutClaims {
  bool id3v2 = false;
};

// Cuts the claims of the file's tags through `stream`, which must be writable.
CutClaims cut_claims_to_holders(Container container, TagLib::IOStream& stream);

// Once TagLib has parsed the file: a cut ID3v2 tag takes the usual padding when it is saved
// rather than the space it was cut to.
void lay_out_cut_tags_anew(TagLib::File& file, const CutClaims& cut);

}  // namespace quillmoor::tags
