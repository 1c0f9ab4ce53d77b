#include "tags/save/save_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tags/ogg/ogg_packet_check.h"
#include "tags/riff/riff_chunks.h"
#include "tags/riff/wav_open_data.h"
#include "tags/save/size_check.h"
#include "tags/save/tag_layout.h"

namespace quillmoor::tags {
namespace {

class Version final : public ByteSource {
 public:
  enum class Side { original, edited };
  Version(PieceTable& table, Side side) : table_(table), side_(side) {}

  std::uint64_t size() override {
    return side_ == Side::original ? table_.original_size() : table_.size();
  }

  void read_into(std::uint64_t offset, std::size_t length, std::string& out) override {
    const auto count = offset >= size() ? 0 : std::min<std::uint64_t>(length, size() - offset);
    out.assign(static_cast<std::size_t>(count), '\0');
    out.resize(side_ == Side::original ? table_.read_original(offset, out.data(), out.size())
                                       : table_.read(offset, out.data(), out.size()));
  }

 private:
  PieceTable& table_;
  const Side side_;
};

// The bytes of a version outside its ranges.
std::vector<ByteRange> outside(const std::vector<ByteRange>& ranges, std::uint64_t size) {
  // The ranges must come sorted by offset, as save_layout leaves them. Ranges {4,4} and {20,10} in
  // 50 bytes leave the gaps 0 to 4, 8 to 20 and 30 to 50.
  std::vector<ByteRange> gaps;
  std::uint64_t at = 0;
  for (const ByteRange& range : ranges) {
    if (range.offset > at) gaps.push_back({at, range.offset - at});
    at = std::max(at, range.end());
  }
  if (size > at) gaps.push_back({at, size - at});
  return gaps;
}

// Where a kept run of original bytes lies in the edited content.
struct Moved {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t length = 0;
};

std::string at_byte(std::uint64_t offset) { return "byte " + std::to_string(offset); }

// Pairs the kept bytes of both versions in order and proves each pair by the piece table.
Outcome<std::vector<Moved>> match_kept_bytes(PieceTable& table, const RewritableRanges& ranges) {
  using Result = Outcome<std::vector<Moved>>;
  const std::vector<ByteRange> old_gaps = outside(ranges.before, table.original_size());
  const std::vector<ByteRange> new_gaps = outside(ranges.after, table.size());
  std::vector<Moved> moves;
  std::size_t i = 0, j = 0;
  std::uint64_t old_done = 0, new_done = 0;  // within old_gaps[i] and new_gaps[j]
  // The gaps need not line up: one old gap of 50 bytes against new gaps of 30 and 20 gives two
  // moves, the second starting 30 bytes into the old gap. No gap is empty, so each round advances.
  while (i < old_gaps.size() && j < new_gaps.size()) {
    const std::uint64_t from = old_gaps[i].offset + old_done;
    const std::uint64_t to = new_gaps[j].offset + new_done;
    const std::uint64_t n = std::min(old_gaps[i].length - old_done, new_gaps[j].length - new_done);
    if (!table.holds_original(from, n, to)) {
      return Result::failure("the save would change the original's bytes at " + at_byte(from) +
                             " and after, which lie outside its tags");
    }
    moves.push_back({from, to, n});
    old_done += n;
    new_done += n;
    if (old_done == old_gaps[i].length) ++i, old_done = 0;
    if (new_done == new_gaps[j].length) ++j, new_done = 0;
  }
  // One list has run out by now. What is left of the old gaps has no place in the new version, and
  // what is left of the new ones has no origin.
  if (i < old_gaps.size()) {
    return Result::failure("the save would drop the original's bytes from " +
                           at_byte(old_gaps[i].offset + old_done) + ", outside its tags");
  }
  if (j < new_gaps.size()) {
    return Result::failure("the save would add bytes at " + at_byte(new_gaps[j].offset + new_done) +
                           ", outside the tags");
  }
  return Result::success(std::move(moves));
}

// Where an original offset lies after the edit; past the end of the original (the audio of a
// download cut short), it moves with the last kept bytes.
std::optional<std::uint64_t> moved_offset(const std::vector<Moved>& moves, std::uint64_t offset,
                                          std::uint64_t original_size) {
  for (const Moved& move : moves) {
    if (offset >= move.from && offset < move.from + move.length)
      return offset - move.from + move.to;
  }
  // If the last move takes 100 to 150 and runs to the original's end at 1000, an offset of 1200
  // becomes 1250. Without kept bytes at the very end there is nothing to move with.
  if (offset >= original_size && !moves.empty()) {
    const Moved& last = moves.back();
    if (last.from + last.length == original_size) return offset - last.from + last.to;
  }
  return std::nullopt;
}

Status check_chunk_offsets(PieceTable& table, const SaveLayout& layout,
                           const std::vector<Moved>& moves) {
  const auto& old_tables = layout.chunk_offsets_before;
  const auto& new_tables = layout.chunk_offsets_after;
  if (old_tables.size() != new_tables.size()) {
    return Status::failure("the save would change the number of chunk offset tables");
  }
  for (std::size_t t = 0; t < old_tables.size(); ++t) {
    if (old_tables[t].size() != new_tables[t].size()) {
      return Status::failure("the save would change the size of a chunk offset table");
    }
    for (std::size_t e = 0; e < old_tables[t].size(); ++e) {
      const auto moved = moved_offset(moves, old_tables[t][e], table.original_size());
      // An offset into rewritten bytes has no moved value, and an empty optional equals no number,
      // so it fails here too.
      if (moved != new_tables[t][e]) {
        return Status::failure("the save would leave chunk offset " + std::to_string(e) +
                               " of table " + std::to_string(t) + " pointing away from its audio");
      }
    }
  }
  return Status::success();
}

// Players read an open-ended WAV data chunk (tags/riff/wav_open_data.h) up to the end of the file:
// the edited version's first data chunk must hold exactly the audio that ran to the original's
// end, and where that is none, still end the file.
Status check_open_ended_audio(PieceTable& table, ByteSource& before, ByteSource& after) {
  const auto open = open_wav_data(before);
  if (!open) return Status::success();
  const std::uint64_t length = table.original_size() - open->offset;
  const auto data = first_chunk(riff_chunks(after, false), "data");
  if (data && data->size == length && table.holds_original(open->offset, length, data->offset) &&
      (length > 0 || data->offset == table.size())) {
    return Status::success();
  }
  return Status::failure(
      "the WAV's data chunk gives no length of its own (0, or more than the file holds), so "
      "players read the file up to its end as audio, and the save would change what they read");
}

}  // namespace

Status check_only_tags_changed(Container container, PieceTable& table) {
  Version before(table, Version::Side::original), after(table, Version::Side::edited);
  const SaveLayout layout = save_layout(container, before, after);
  const auto moves = match_kept_bytes(table, layout.ranges);
  if (!moves.ok()) return Status::failure(moves.error());
  // With every other byte kept, the file grew by what its tags did.
  if (Status size = check_save_size(container, before, after, layout.ranges.after); !size.ok()) {
    return size;
  }
  switch (container) {
    case Container::mp4:
      return check_chunk_offsets(table, layout, moves.value());
    case Container::wav:
      return check_open_ended_audio(table, before, after);
    case Container::ogg_vorbis:
    case Container::opus:
    case Container::speex:
      return check_ogg_packets_kept(before, after);
    default:
      return Status::success();
  }
}

}  // namespace quillmoor::tags
