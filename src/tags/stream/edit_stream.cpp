/*
 * Keeps an edit in memory as a list of pieces over the unchanged file and writes it out at commit.
 * TagLib's writes reach EditStream, which turns them into PieceTable::replace() calls; new bytes
 * gather in one string that the pieces index. A refused change or a read error leaves a fault,
 * which blocks later changes and the commit. The commit overwrites changed bytes where they lie if
 * no original byte moved, and otherwise copies the edit to a temporary file, reads it back and
 * puts it in place. The caller's check runs before either of these changes the file.
 */
#include "tags/stream/edit_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/save_journal.h"

namespace quillmoor::tags {
namespace {

constexpr std::size_t kCommitBlock = 4 * 1024 * 1024;  // one sequential copy in large calls
constexpr std::size_t kCompareBlock = 64 * 1024;       // moved bytes compared a block at a time
constexpr std::size_t kJoinGap = 512;  // equal bytes between two changes written rather than split

std::string range_text(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return "bytes " + std::to_string(offset) + "+" + std::to_string(length) + " of " +
         std::to_string(size);
}

// Presents the edit as a RandomAccessFile. It refers to the table, which must outlive it, and its
// reads show changes made after it was created.
class EditedFile final : public RandomAccessFile {
 public:
  explicit EditedFile(PieceTable& table) : table_(table) {}
  std::uint64_t size() const override { return table_.size(); }
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override {
    if (offset >= table_.size()) return Outcome<std::size_t>::success(0);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, table_.size() - offset));
    const std::size_t got = table_.read(offset, buffer, want);
    // `want` lies within the edit, so fewer bytes mean a failed read. A short count would look
    // like the end of the file to the caller.
    if (got != want) {
      return Outcome<std::size_t>::failure(table_.fault().value_or("the edit cannot be read"));
    }
    return Outcome<std::size_t>::success(got);
  }

 private:
  PieceTable& table_;
};

// Adds the runs where `bytes`, to be written at `at`, differ from the `original` bytes there: a
// tag written over itself mostly repeats what it held (its padding above all).
void add_differences(std::uint64_t at, std::string_view bytes, std::string_view original,
                     std::vector<Overwrite>& changes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && bytes[i] == original[i]) ++i;
    if (i == bytes.size()) break;
    const std::size_t start = i;
    std::size_t end = i;  // one past the last differing byte so far
    // Goes on over equal bytes until kJoinGap of them follow the last difference. Differences at
    // 10 and 300 make one change of 291 bytes; at 10 and 600 they make two.
    while (i < bytes.size() && i - end < kJoinGap) {
      if (bytes[i] != original[i]) end = i + 1;
      ++i;
    }
    // Both views point into the caller's strings, which must stay unchanged while `changes` is in
    // use.
    changes.push_back(Overwrite{at + start, bytes.substr(start, end - start),
                                original.substr(start, end - start)});
    i = end;
  }
}

}  // namespace

std::unique_ptr<RandomAccessFile> PieceTable::edited_file() {
  return std::make_unique<EditedFile>(*this);
}

Outcome<std::unique_ptr<PieceTable>> PieceTable::open(std::string_view path) {
  using Result = Outcome<std::unique_ptr<PieceTable>>;
  auto file = ReadOnlyFile::open(path);
  if (!file.ok()) return Result::failure(file.error());
  return Result::success(
      std::unique_ptr<PieceTable>(new PieceTable(std::string(path), std::move(file.value()))));
}

PieceTable::PieceTable(std::string path, ReadOnlyFile file)
    : path_(std::move(path)),
      file_(std::move(file)),
      original_size_(file_.size()),
      size_(original_size_) {
  // The pieces cover 0 to size_ in order, without gaps and with none empty, so an empty file has
  // no piece. The other methods rely on this and keep it.
  if (size_ > 0) pieces_.push_back(Piece{0, size_, false, 0});
}

// Keeps the first reason, since later trouble may only follow from it.
void PieceTable::refuse(std::string reason) {
  if (!fault_) fault_ = std::move(reason);
}

// The text is also kept apart from the fault, so that commit_by_replacement() can tell an
// unreadable copy from a check that failed.
void PieceTable::note_read_error(const std::string& text) {
  if (!read_error_) read_error_ = text;
  refuse("cannot read the file: " + text);
}

// The first piece that starts after `offset` follows the one that holds it: with pieces at 0 and
// 100, byte 99 gives 0 and byte 100 gives 1. The first piece starts at 0, so the subtraction
// cannot wrap. The end and beyond give pieces_.size().
std::size_t PieceTable::piece_at(std::uint64_t offset) const {
  if (offset >= size_) return pieces_.size();
  const auto after =
      std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                       [](std::uint64_t at, const Piece& p) { return at < p.start; });
  return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

// Afterwards a piece starts at `offset`, unless that is the end or beyond. Piece 0+100 with source
// 0, split at 30, becomes 0+30 and 30+70 with source 30. The content stays the same, but later
// indices shift by one.
void PieceTable::split_at(std::uint64_t offset) {
  const std::size_t i = piece_at(offset);
  if (i == pieces_.size() || pieces_[i].start == offset) return;
  Piece tail = pieces_[i];
  const std::uint64_t head_length = offset - tail.start;
  pieces_[i].length = head_length;
  tail.start = offset;
  tail.length -= head_length;
  tail.source += head_length;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
}

std::size_t PieceTable::read_original(std::uint64_t offset, char* out, std::size_t length) {
  auto got = original_reads_.read(offset, out, length);
  if (got.ok()) return got.value();
  note_read_error(got.error());
  return 0;
}

// Reads on from piece to piece. With pieces 0+30 and 30+70, 20 bytes at 20 take 10 from each;
// `skip` is 20 in the first and 0 in the second. Returns fewer bytes at the end of the edit or
// when the original cannot be read.
std::size_t PieceTable::read(std::uint64_t offset, char* out, std::size_t length) {
  std::size_t done = 0;
  for (std::size_t i = piece_at(offset); i < pieces_.size() && done < length; ++i) {
    const Piece& piece = pieces_[i];
    const std::uint64_t skip = offset + done - piece.start;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - skip, length - done));
    if (piece.added) {
      std::memcpy(out + done, added_.data() + piece.source + skip, n);
    } else if (read_original(piece.source + skip, out + done, n) != n) {
      return done;  // the file shrank or failed under us; the fault says so
    }
    done += n;
  }
  return done;
}

// Tells whether the `length` original bytes at `offset` stand at `at` in the edit. A length of 0
// within the edit holds.
bool PieceTable::holds_original(std::uint64_t offset, std::uint64_t length, std::uint64_t at) {
  if (at > size_ || length > size_ - at) return false;
  std::uint64_t done = 0;
  for (std::size_t i = piece_at(at); i < pieces_.size() && done < length; ++i) {
    const Piece& piece = pieces_[i];
    const std::uint64_t skip = at + done - piece.start;
    const std::uint64_t n = std::min(piece.length - skip, length - done);
    // True where the piece refers to the very bytes asked for, even if they now lie elsewhere:
    // original byte 500 found at 524 after 24 bytes were inserted needs no read. Any other piece
    // is compared by content, so original bytes that were written anew still count.
    const bool unmoved = !piece.added && piece.source + skip == offset + done;
    if (!unmoved && !equals_original(offset + done, n, at + done)) return false;
    done += n;
  }
  return done == length;
}

// A read that fails or falls short counts as a difference, so holds_original() never vouches for
// bytes it could not see.
bool PieceTable::equals_original(std::uint64_t offset, std::uint64_t length, std::uint64_t at) {
  std::string edited, original;
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBlock, length - done));
    edited.resize(n);
    original.resize(n);
    if (read(at + done, edited.data(), n) != n) return false;
    if (read_original(offset + done, original.data(), n) != n) return false;
    if (edited != original) return false;
    done += n;
  }
  return true;
}

// A false return means that neither the pieces nor the size changed.
bool PieceTable::replace(std::uint64_t offset, std::uint64_t removed, std::string_view data) {
  if (fault_ || spent_) return false;
  if (offset > size_ || removed > size_ - offset) {
    refuse("a change of " + range_text(offset, removed, size_) + " lies outside the file");
    return false;
  }
  const std::uint64_t new_size = size_ - removed + data.size();
  // After both splits the removed range consists of whole pieces. The indices are looked up only
  // then, since a split shifts them, and while size_ and the starts are still the old ones that
  // piece_at() needs.
  split_at(offset);
  split_at(offset + removed);
  std::size_t first = piece_at(offset);
  const std::size_t last = piece_at(offset + removed);
  pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                pieces_.begin() + static_cast<std::ptrdiff_t>(last));
  if (!data.empty()) {
    // Consecutive writes (TagLib rewrites offset tables four bytes at a time) grow one piece.
    Piece* previous = first > 0 ? &pieces_[first - 1] : nullptr;
    // The piece before may grow only if its bytes are the last in added_, because the new ones are
    // appended there. Four bytes written at 100 and four more at 104 make one piece, 100+8.
    if (previous && previous->added && previous->source + previous->length == added_.size()) {
      previous->length += data.size();
    } else {
      pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                     Piece{offset, data.size(), true, added_.size()});
      // The new piece already has its final start, so the shift below begins after it.
      ++first;
    }
    // This may move the string's storage; pieces survive it because they hold offsets and not
    // pointers.
    added_.append(data);
  }
  const std::uint64_t grown = data.size();
  // The pieces from here on started at or after offset + removed, so taking `removed` off first
  // cannot go below zero.
  for (std::size_t i = first; i < pieces_.size(); ++i)
    pieces_[i].start = pieces_[i].start - removed + grown;
  size_ = new_size;
  return true;
}

// Can only shorten: the bytes from `size` to the end are removed as one change.
void PieceTable::resize(std::uint64_t size) {
  if (size > size_) {
    refuse("extending the file to " + std::to_string(size) + " bytes was refused");
    return;
  }
  replace(size, size_ - size, {});
}

// Equal sizes are not enough. Ten bytes inserted at the front and ten cut further on keep the
// size, yet shift what lies between, which the comparison of source and start catches.
bool PieceTable::in_place() const {
  if (size_ != original_size_) return false;
  return std::all_of(pieces_.begin(), pieces_.end(),
                     [](const Piece& p) { return p.added || p.source == p.start; });
}

Status PieceTable::commit(const Check& check) {
  if (spent_) return Status::failure("the edit was already saved");
  if (fault_) return Status::failure(*fault_);
  Status status = in_place() ? commit_in_place(check) : commit_by_replacement(check);
  // Set whether the save worked or failed: from here the file is closed, and another attempt needs
  // a newly opened table.
  spent_ = true;
  file_.close();
  return status;
}

Status PieceTable::commit_in_place(const Check& check) {
  // What the file holds under every added piece, in one string that the changes point into.
  std::string originals;
  // All the originals are gathered before any view of them is taken, since resizing the string
  // could move it and leave earlier views dangling.
  for (const Piece& piece : pieces_) {
    if (!piece.added) continue;
    const std::size_t at = originals.size();
    originals.resize(at + piece.length);
    if (read_original(piece.start, originals.data() + at, piece.length) != piece.length) {
      return Status::failure(fault_.value_or("the file changed while it was being edited"));
    }
  }
  std::vector<Overwrite> changes;
  std::string_view rest(originals);
  for (const Piece& piece : pieces_) {
    if (!piece.added) continue;
    const std::string_view bytes(added_.data() + piece.source, piece.length);
    // Both loops visit the added pieces in the same order, so the front of `rest` is what the file
    // holds under this one.
    add_differences(piece.start, bytes, rest.substr(0, piece.length), changes);
    rest.remove_prefix(piece.length);
  }
  if (changes.empty()) return Status::success();  // nothing to write: the file stays untouched
  // Opened without write access: the check can read the edit, and a write through this stream is
  // ignored.
  EditStream edited(*this, false);
  Status checked = check(edited);
  // The check's own reads may have set the fault, which names the cause better than the check's
  // result would.
  if (fault_) return Status::failure(*fault_);
  if (!checked.ok()) return checked;
  return overwrite_in_place(path_, original_size_, changes);
}

Status PieceTable::stream_to(ReplacementFile& out) {
  std::string block(kCommitBlock, '\0');
  for (std::uint64_t offset = 0; offset < size_;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCommitBlock, size_ - offset));
    // A short block ends the save, as going on would leave a gap in the new file.
    if (read(offset, block.data(), want) != want) {
      return Status::failure(fault_.value_or("the file changed while it was being saved"));
    }
    Status written = out.write(block.data(), want);
    if (!written.ok())
      return Status::failure("cannot write the new version beside the file: " + written.error());
    offset += want;
  }
  const Status finished = out.finish();
  if (finished.ok()) return finished;
  return Status::failure("cannot flush the new version to the disk: " + finished.error());
}

// The order matters: the copy is written and flushed, read back and checked, and only then takes
// the place of the file. Each failure on the way returns before that last step.
Status PieceTable::commit_by_replacement(const Check& check) {
  // Found before the copy rather than by the move at its end.
  const Status replaceable = check_replaceable(path_);
  if (!replaceable.ok()) return replaceable;
  auto out = ReplacementFile::create(path_);
  if (!out.ok()) return Status::failure(out.error());
  Status streamed = stream_to(out.value());
  if (!streamed.ok()) return streamed;

  // Opens the temporary file through a table of its own, so that the check sees what was written
  // and not the edit in memory.
  auto written = PieceTable::open(out.value().temporary_path());
  if (!written.ok()) return Status::failure("cannot read the new file back: " + written.error());
  if (written.value()->size() != size_) {
    return Status::failure("the new file has " + std::to_string(written.value()->size()) +
                           " bytes instead of " + std::to_string(size_));
  }
  EditStream reread(*written.value(), false);
  Status checked = check(reread);
  // A read error replaces the check's result, even a success, as the check did not see the whole
  // file.
  if (const auto& error = written.value()->read_error()) {
    checked = Status::failure("cannot read the new file back: " + *error);
  }
  // `reread` refers to the table destroyed here and must not be used after it.
  written.value().reset();  // Windows cannot replace a file it still has open
  if (!checked.ok()) return checked;
  // The original is still open too, and must be closed before the new file takes its place.
  file_.close();
  return out.value().commit();
}

TagLib::FileName EditStream::name() const { return table_.path().c_str(); }

void EditStream::writeBlock(const TagLib::ByteVector& data) {
  if (!writable_) return;
  if (position_ > table_.size()) {
    table_.refuse("a write at byte " + std::to_string(position_) + " lies beyond the end of the " +
                  std::to_string(table_.size()) + "-byte file");
    return;
  }
  // Only what lies under the data is replaced; the rest extends the file. In a 100-byte file, 20
  // bytes written at 90 replace 10 and make it 110 long.
  const std::uint64_t overwritten = std::min<std::uint64_t>(data.size(), table_.size() - position_);
  if (table_.replace(position_, overwritten, std::string_view(data.data(), data.size()))) {
    position_ += data.size();
  }
}

// Leaves the position just after the new data. Unlike in writeBlock(), a `replace` that reaches
// past the end is not shortened but refused by the table.
void EditStream::insert(const TagLib::ByteVector& data, TagLib::offset_t start, size_t replace) {
  if (!writable_) return;
  if (start < 0) {
    table_.refuse("an insert at byte " + std::to_string(start) + " was refused");
    return;
  }
  const auto at = static_cast<std::uint64_t>(start);
  if (table_.replace(at, replace, std::string_view(data.data(), data.size()))) {
    position_ = at + data.size();
  }
}

// Leaves the position at the cut; a range that reaches past the end is refused.
void EditStream::removeBlock(TagLib::offset_t start, size_t length) {
  if (!writable_) return;
  if (start < 0) {
    table_.refuse("a removal at byte " + std::to_string(start) + " was refused");
    return;
  }
  if (table_.replace(static_cast<std::uint64_t>(start), length, {}))
    position_ = static_cast<std::uint64_t>(start);
}

// The position stays where it was. If it now lies past the end, a later writeBlock() there is
// refused.
void EditStream::truncate(TagLib::offset_t length) {
  if (!writable_) return;
  if (length < 0) {
    table_.refuse("a truncation to " + std::to_string(length) + " bytes was refused");
    return;
  }
  table_.resize(static_cast<std::uint64_t>(length));
}

}  // namespace quillmoor::tags
