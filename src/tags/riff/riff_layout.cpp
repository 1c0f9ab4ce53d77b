/*
 * Lists the byte ranges of a WAV or AIFF file that a tag save may rewrite, and sums the padding of
 * its ID3v2 tags. Both walks take the chunks from riff_chunks, with the byte order read off the
 * file's first four bytes. For WAV the layout is computed for the old and the new version, and the
 * size field of an open-ended data chunk is added to each.
 */
#include "tags/riff/riff_layout.h"

#include <string>

#include "tags/mpeg/id3v2_space.h"
#include "tags/riff/riff_chunks.h"
#include "tags/riff/wav_open_data.h"

namespace quillmoor::tags {
namespace {

// AIFF gives its sizes big-endian, WAV little-endian.
bool big_endian_sizes(const std::string& header) { return header.compare(0, 4, "RIFF") != 0; }

}  // namespace

// TagLib drops each ID3 chunk and appends a new one, adjusting the padding of the chunk it
// follows.
std::vector<ByteRange> riff_layout(ByteSource& file) {
  const std::string header = file.read(0, 12);
  if (header.size() != 12) return {};
  std::vector<ByteRange> ranges = {{4, 4}};
  std::uint64_t previous_data_end = 12, end = 12;
  for (const RiffChunk& chunk : riff_chunks(file, big_endian_sizes(header))) {
    end = chunk.end();
    // Starts at the end of the previous chunk's data, so the padding byte between them counts too:
    // data ending at 101 and an ID3 chunk from 102 to 202 give offset 101, length 101.
    if (is_id3_chunk(chunk)) ranges.push_back({previous_data_end, end - previous_data_end});
    previous_data_end = chunk.data_end();
  }
  ranges.push_back({previous_data_end, end - previous_data_end});
  return ranges;
}

TagPadding riff_padding(ByteSource& file) {
  TagPadding padding;
  for (const RiffChunk& chunk : riff_chunks(file, big_endian_sizes(file.read(0, 4)))) {
    if (!is_id3_chunk(chunk)) continue;
    if (const auto tag = id3v2_space_in_chunk(file, chunk.offset, chunk.data_end())) {
      padding += {id3v2_padding(file, *tag), 1};
    }
  }
  return padding;
}

RewritableRanges wav_layout(ByteSource& before, ByteSource& after) {
  RewritableRanges ranges{riff_layout(before), riff_layout(after)};
  const auto open = open_wav_data(before);
  if (!open) return ranges;
  ranges.before.push_back({open->size_field, 4});
  if (const auto data = first_chunk(riff_chunks(after, false), "data")) {
    ranges.after.push_back({data->offset - 4, 4});
  }
  return ranges;
}

}  // namespace quillmoor::tags
