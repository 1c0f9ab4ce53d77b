// Internal to src/tags: a way past a damaged MP4 tag. When the boxes of the moov's udta (its
// meta, the ilst and the items) do not fit inside one another, TagLib either cannot parse the
// file or carries the damage into the save. Shown the udta as a `free` box of the same size, it
// sees a file without a tag and writes a fresh one, and every other byte stays as it was.
#pragma once

#include <tiostream.h>

#include <optional>

namespace quillmoor::tags {

// The offset of the first udta box of the first moov when something inside it is damaged; none
// when the metadata is sound, or when the damage lies outside the udta (whose own size must fit
// its moov, so that the mask covers exactly it).
std::optional<TagLib::offset_t> find_damaged_mp4_metadata(TagLib::IOStream& stream);

// Cuts the first moov's first udta, when it claims more than the moov holds, to what the moov
// holds of it, through the (writable) stream: TagLib would take the boxes after the moov for the
// udta's, and its save would then move the audio without following it in the chunk offsets.
// Returns whether it cut.
bool cut_udta_to_moov(TagLib::IOStream& stream);

// Overwrites the type of the box at `offset` with "free" through the (writable) stream.
void mask_as_free_box(TagLib::IOStream& stream, TagLib::offset_t offset);

}  // namespace quillmoor::tags
