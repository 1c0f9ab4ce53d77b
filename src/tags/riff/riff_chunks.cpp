/*
 * Lists the chunks of a RIFF or FORM file by hopping from header to header, passing over the
 * chunks' data, and finds single chunks in that list. A bad name, a size past the end of the file
 * or a failed header read ends the list, and the chunks before it are kept.
 */
#include "tags/riff/riff_chunks.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "tags/mpeg/id3v2_walk.h"

namespace quillmoor::tags {
namespace {

bool is_chunk_name(std::string_view name) {
  // Taken as unsigned, so that bytes from 128 up fail; a space passes, as in "ID3 ".
  return name.size() == 4 &&
         std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 32 || c > 127; });
}

}  // namespace

std::vector<RiffChunk> riff_chunks(ByteSource& file, bool big_endian_sizes) {
  const std::uint64_t length = file.size();
  std::vector<RiffChunk> chunks;
  for (std::uint64_t offset = 12; offset + 8 <= length;) {
    const std::string header = file.read(offset, 8);
    if (header.size() < 8) break;  // a read that failed: its reader says so
    const std::string_view size_bytes = std::string_view(header).substr(4);
    const auto size = static_cast<std::uint32_t>(big_endian_sizes ? big_endian(size_bytes)
                                                                  : little_endian(size_bytes));
    if (!is_chunk_name(header.substr(0, 4)) || offset + 8 + size > length) break;
    RiffChunk chunk{header.substr(0, 4), offset + 8, size, 0};
    // The end's position decides, not the size: a chunk left unpadded at an odd end makes the next
    // one start at an odd position, where an even size ends at an odd one too. The 5 bytes read
    // are the possible padding and the name after it; at the end of the file there are none, and
    // no padding is counted.
    if (chunk.data_end() & 1) {
      const std::string after = file.read(chunk.data_end(), 5);
      if (!after.empty() &&
          (after[0] == '\0' || is_chunk_name(std::string_view(after).substr(1)))) {
        chunk.padding = 1;
      }
    }
    offset = chunk.end();
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

std::optional<RiffChunk> first_chunk(const std::vector<RiffChunk>& chunks, std::string_view name) {
  const auto chunk = std::find_if(chunks.begin(), chunks.end(),
                                  [&](const RiffChunk& c) { return c.name == name; });
  if (chunk == chunks.end()) return std::nullopt;
  return *chunk;
}

bool is_id3_chunk(const RiffChunk& chunk) { return chunk.name == "ID3 " || chunk.name == "id3 "; }

std::optional<RiffChunk> tag_id3_chunk(ByteSource& file, bool big_endian_sizes) {
  for (RiffChunk& chunk : riff_chunks(file, big_endian_sizes)) {
    if (is_id3_chunk(chunk) && chunk.size >= kId3v2HeaderSize) return std::move(chunk);
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
