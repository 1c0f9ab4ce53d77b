/*
 * Works out how many bytes an ID3v2 tag takes, bounded by its chunk or by the file. The two
 * lookups pair a header with its held size, which write_held_size puts back into the file and
 * id3v2_padding uses as its limit.
 */
#include "tags/mpeg/id3v2_space.h"

#include <id3v2synchdata.h>

#include <algorithm>
#include <string>

namespace quillmoor::tags {
namespace {

constexpr std::size_t kZeroScanBlock = 64 * 1024;

// Where the run of zero bytes from `from` ends, at `end` the latest.
std::uint64_t zeros_end(ByteSource& file, std::uint64_t from, std::uint64_t end) {
  std::string block;
  while (from < end) {
    file.read_into(
        from, static_cast<std::size_t>(std::min<std::uint64_t>(kZeroScanBlock, end - from)), block);
    if (block.empty()) break;
    const std::size_t other = block.find_first_not_of('\0');
    if (other != std::string::npos) return from + other;
    from += block.size();
  }
  // Reached when only zeros were found, or when a read came back empty; a `from` already past
  // `end` is brought back to it.
  return std::min(from, end);
}

}  // namespace

std::optional<Id3v2Space> id3v2_space_in_chunk(ByteSource& file, std::uint64_t offset,
                                               std::uint64_t chunk_end) {
  // The order matters: with `chunk_end` below `offset` the unsigned subtraction would wrap to a
  // huge length.
  if (chunk_end < offset || chunk_end - offset < kId3v2HeaderSize) return std::nullopt;
  const auto header = read_id3v2_header(file, offset);
  if (!header) return std::nullopt;
  return Id3v2Space{*header, std::min(header->complete(), chunk_end - offset)};
}

std::optional<Id3v2Space> id3v2_space_at_start(ByteSource& file) {
  const auto header = read_marked_id3v2_header(file, 0);
  if (!header) return std::nullopt;
  const std::uint64_t size = file.size();
  if (header->complete() <= size) return Id3v2Space{*header, header->complete()};
  const std::uint64_t frames_end = walk_id3v2_frames(file, *header, size, nullptr);
  return Id3v2Space{*header, zeros_end(file, frames_end, size)};
}

void write_held_size(TagLib::IOStream& stream, const Id3v2Space& space) {
  // The size field counts neither header nor footer: 300 held bytes with a footer are stored as
  // 280, and a held size below 20 as 0.
  const std::uint64_t around = kId3v2HeaderSize + (space.header.footer ? 10 : 0);
  const auto size = static_cast<unsigned int>(space.held > around ? space.held - around : 0);
  stream.seek(static_cast<TagLib::offset_t>(space.header.offset + 6));
  stream.writeBlock(TagLib::ID3v2::SynchData::fromUInt(size));
}

std::uint64_t id3v2_padding(ByteSource& file, const Id3v2Space& space) {
  const Id3v2Header& header = space.header;
  const std::uint64_t data_end = std::min(header.data_offset() + header.size, space.end());
  if (data_end <= header.data_offset()) return 0;
  // Both ends are file offsets, so their difference is the padding's length.
  const std::uint64_t frames_end = walk_id3v2_frames(file, header, data_end, nullptr);
  return zeros_end(file, frames_end, data_end) - frames_end;
}

}  // namespace quillmoor::tags
