/*
 * Chooses the walk that finds a container's rewritable ranges, runs it over both versions and
 * brings the two lists into one form. Some containers can be walked one version at a time, through
 * a function pointer; the others have branches of their own in save_layout(). Whichever walk ran,
 * both lists end up sorted, disjoint and without empty ranges.
 */
#include "tags/save/tag_layout.h"

#include <algorithm>

#include "tags/ape/ape_layout.h"
#include "tags/flac/flac_layout.h"
#include "tags/mp4/mp4_layout.h"
#include "tags/mpeg/id3_layout.h"
#include "tags/ogg/ogg_layout.h"
#include "tags/riff/riff_layout.h"

namespace quillmoor::tags {
namespace {

// Sorted, with overlapping and touching ranges joined.
std::vector<ByteRange> normalized(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> joined;
  for (const ByteRange& range : ranges) {
    // A start equal to the last end joins too: 0+10, 5+10 and 15+5 become the single range 0+20.
    if (!joined.empty() && range.offset <= joined.back().end()) {
      // The max matters where a range lies inside the one before it: 2+3 after 0+10 must leave
      // 0+10.
      joined.back().length = std::max(joined.back().end(), range.end()) - joined.back().offset;
    } else if (range.length > 0) {
      joined.push_back(range);
    }
  }
  return joined;
}

using Layout = std::vector<ByteRange> (*)(ByteSource& file);

// The layout of one version of the file; none for MP4, whose walk also gives the chunk offsets,
// and for WAV and Ogg, where the two versions decide together.
Layout layout_for(Container container) {
  switch (container) {
    case Container::mpeg:
    case Container::aac:
      return mpeg_layout;
    case Container::aiff:
      return riff_layout;
    case Container::flac:
      return flac_layout;
    case Container::ape:
    case Container::musepack:
    case Container::wavpack:
      return ape_layout;
    case Container::mp4:
    case Container::wav:
    case Container::ogg_vorbis:
    case Container::opus:
    case Container::speex:
      break;
  }
  // Null sends save_layout() on to the branches that need both versions.
  return nullptr;
}

}  // namespace

SaveLayout save_layout(Container container, ByteSource& before, ByteSource& after) {
  SaveLayout layout;
  RewritableRanges& ranges = layout.ranges;
  if (container == Container::mp4) {
    Mp4Layout old_version = mp4_layout(before), new_version = mp4_layout(after);
    ranges = {std::move(old_version.ranges), std::move(new_version.ranges)};
    layout.chunk_offsets_before = std::move(old_version.chunk_offsets);
    layout.chunk_offsets_after = std::move(new_version.chunk_offsets);
  } else if (const Layout one_version = layout_for(container)) {
    ranges = {one_version(before), one_version(after)};
  } else if (container == Container::wav) {
    ranges = wav_layout(before, after);
  } else {
    // What is left here is Ogg Vorbis, Opus and Speex.
    ranges = ogg_layout(before, after);
  }
  ranges = {normalized(std::move(ranges.before)), normalized(std::move(ranges.after))};
  return layout;
}

}  // namespace quillmoor::tags
