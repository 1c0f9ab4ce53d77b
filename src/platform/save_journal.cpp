#include "platform/save_journal.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/fnv1a.h"
#include "platform/journal_files.h"

namespace quillmoor {
namespace {

using journal_files::FileIdentity;
using journal_files::OpenFile;

// The journal's layout, little-endian throughout: the magic; the file's volume, index and size;
// the number of ranges; each range's offset, length, old bytes and new bytes; last, the FNV-1a
// hash of everything before it.
constexpr std::string_view kMagic = "QMJRNL01";
constexpr std::size_t kHeaderSize = 8 + 3 * 8 + 4;
constexpr std::size_t kRangeHeaderSize = 2 * 8;
constexpr std::size_t kChecksumSize = 8;

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(in[at + i]);
  return value;
}

std::string encode(const FileIdentity& file, const std::vector<Overwrite>& changes) {
  std::string out(kMagic);
  put(out, file.volume, 8);
  put(out, file.index, 8);
  put(out, file.size, 8);
  put(out, changes.size(), 4);
  for (const Overwrite& change : changes) {
    put(out, change.offset, 8);
    put(out, change.bytes.size(), 8);
    out.append(change.original).append(change.bytes);
  }
  put(out, fnv1a(out), 8);
  return out;
}

struct Record {
  FileIdentity file;
  std::vector<Overwrite> changes;  // views into the journal's bytes
};

// None for a journal cut short or garbled: one whose save never touched the file.
std::optional<Record> decode(std::string_view in) {
  if (in.size() < kHeaderSize + kChecksumSize || in.substr(0, kMagic.size()) != kMagic) return {};
  const std::size_t body = in.size() - kChecksumSize;
  if (get(in, body, 8) != fnv1a(in.substr(0, body))) return {};
  Record record;
  record.file = {get(in, 8, 8), get(in, 16, 8), get(in, 24, 8)};
  const std::uint64_t count = get(in, 32, 4);
  std::size_t at = kHeaderSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (body - at < kRangeHeaderSize) return {};
    const std::uint64_t offset = get(in, at, 8);
    const std::uint64_t length = get(in, at + 8, 8);
    at += kRangeHeaderSize;
    if (length > (body - at) / 2 || offset > record.file.size ||
        length > record.file.size - offset) {
      return {};
    }
    const auto n = static_cast<std::size_t>(length);
    record.changes.push_back({offset, in.substr(at + n, n), in.substr(at, n)});
    at += 2 * n;
  }
  if (at != body) return {};
  return record;
}

// A journal of this process: removed when it ends, unless it must stay to restore the file.
class Journal {
 public:
  Journal(OpenFile file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() {
    if (!kept_ && !removed_) static_cast<void>(remove());
  }

  OpenFile& file() { return file_; }
  const std::string& path() const { return path_; }
  Status remove() {
    Status removed = file_.remove(path_);
    removed_ = removed.ok();
    if (removed_) static_cast<void>(journal_files::flush_folder_of(path_));
    return removed;
  }
  void keep() { kept_ = true; }

 private:
  OpenFile file_;
  std::string path_;
  bool kept_ = false;
  bool removed_ = false;
};

// Exactly `length` bytes at `offset`: a file that ends before them is not the one the journal
// describes.
Status read_exactly(const OpenFile& file, std::uint64_t offset, char* out, std::size_t length) {
  const auto got = file.read_at(offset, out, length);
  if (!got.ok()) return Status::failure(got.error());
  if (got.value() < length) {
    return Status::failure("the file ends before byte " + std::to_string(offset + got.value()) +
                           ", where it should hold more");
  }
  return Status::success();
}

Status write_ranges(OpenFile& file, const std::vector<Overwrite>& changes,
                    std::string_view Overwrite::*side) {
  for (const Overwrite& change : changes) {
    if (Status written = file.write_at(change.offset, change.*side); !written.ok()) return written;
  }
  return Status::success();
}

Status put_back(OpenFile& file, const std::vector<Overwrite>& changes) {
  const Status written = write_ranges(file, changes, &Overwrite::original);
  return written.ok() ? file.flush() : written;
}

// What the ranges of `file` hold now: their old bytes; old or new ones, some new; or other bytes.
enum class Holds { original, partly_new, other };

Outcome<Holds> ranges_hold(const OpenFile& file, const std::vector<Overwrite>& changes) {
  Holds holds = Holds::original;
  std::string now;
  for (const Overwrite& change : changes) {
    now.resize(change.original.size());
    const Status read = read_exactly(file, change.offset, now.data(), now.size());
    if (!read.ok()) return Outcome<Holds>::failure(read.error());
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] == change.original[i]) continue;
      if (now[i] != change.bytes[i]) return Outcome<Holds>::success(Holds::other);
      holds = Holds::partly_new;
    }
  }
  return Outcome<Holds>::success(holds);
}

// After a failed write or flush: the old bytes again, or the journal kept to put them back later.
Status roll_back(OpenFile& book, Journal& journal, const std::vector<Overwrite>& changes,
                 const std::string& cause) {
  if (put_back(book, changes).ok())
    return Status::failure(cause + "; the file keeps its old version");
  journal.keep();
  return Status::failure(cause +
                         "; the file may already hold the new version, or part of it, until the "
                         "next call puts the old one back from the journal beside it");
}

// Restores from an open journal; false when it does not apply and can go unused.
Outcome<bool> restore_from(OpenFile& journal, std::string_view book_path) {
  using Result = Outcome<bool>;
  const std::string path(book_path);
  auto book = OpenFile::open_for_update(path);
  if (!book.ok())
    return entry_missing(path) ? Result::success(false) : Result::failure(book.error());
  const auto file = book.value().identity();
  const auto journal_file = journal.identity();
  if (!file.ok()) return Result::failure(file.error());
  if (!journal_file.ok()) return Result::failure(journal_file.error());
  // Larger than any journal of this file could be: not one.
  const std::uint64_t size = journal_file.value().size;
  if (size > kHeaderSize + kChecksumSize + (kRangeHeaderSize + 2) * file.value().size)
    return Result::success(false);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Result::failure("not enough memory for the journal's " + std::to_string(size) +
                           " bytes");
  }
  if (Status read = read_exactly(journal, 0, bytes.data(), bytes.size()); !read.ok())
    return Result::failure(read.error());
  const auto record = decode(bytes);
  if (!record || record->file != file.value()) return Result::success(false);
  const auto holds = ranges_hold(book.value(), record->changes);
  if (!holds.ok()) return Result::failure(holds.error());
  if (holds.value() != Holds::partly_new) return Result::success(false);
  if (Status restored = put_back(book.value(), record->changes); !restored.ok())
    return Result::failure(restored.error());
  return Result::success(true);
}

// restore_interrupted_save with the journal's path known.
Outcome<bool> restore_from_journal_at(const std::string& journal_path, std::string_view path) {
  using Result = Outcome<bool>;
  auto opened = OpenFile::open_locked(journal_path);
  if (!opened.ok()) {
    return Result::failure("cannot open the journal of an interrupted save: " + opened.error());
  }
  if (!opened.value()) return Result::success(false);
  Journal journal(std::move(*opened.value()), journal_path);
  const auto restored = restore_from(journal.file(), path);
  if (!restored.ok()) {
    journal.keep();
    return Result::failure("cannot put back the old version that an interrupted save left: " +
                           restored.error());
  }
  if (Status removed = journal.remove(); !removed.ok()) {
    return Result::failure("cannot remove the journal of an interrupted save: " + removed.error());
  }
  return restored;
}

// A new journal, once any other is out of the way: a live save's (waited for) or a killed one's
// (applied). Two saves of one file that meet here take turns.
Outcome<OpenFile> create_journal(std::string_view book_path, const std::string& path,
                                 const OpenFile& book) {
  using Result = Outcome<OpenFile>;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto created = OpenFile::create_locked(path, book);
    if (!created.ok()) return Result::failure(created.error());
    if (created.value()) return Result::success(std::move(*created.value()));
    const auto restored = restore_from_journal_at(path, book_path);
    if (!restored.ok()) return Result::failure(restored.error());
  }
  return Result::failure("another save of the file is under way");
}

}  // namespace

Status overwrite_in_place(std::string_view path_text, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes) {
  if (changes.empty()) return Status::success();
  const auto journal_path = journal_files::journal_path(path_text);
  if (!journal_path.ok())
    return Status::failure("cannot look up the file: " + journal_path.error());
  const std::string path(path_text);
  auto book = OpenFile::open_for_update(path);
  if (!book.ok()) return Status::failure(book.error());
  const auto identity = book.value().identity();
  if (!identity.ok()) return Status::failure("cannot look up the file: " + identity.error());
  const Status changed = Status::failure("the file changed while it was being edited");
  if (identity.value().size != expected_size) return changed;

  auto created = create_journal(path_text, journal_path.value(), book.value());
  if (!created.ok()) return Status::failure(created.error());
  Journal journal(std::move(created.value()), journal_path.value());
  // Under the journal's lock no other in-place save writes the file.
  const auto holds = ranges_hold(book.value(), changes);
  if (!holds.ok()) return Status::failure("cannot read the file: " + holds.error());
  if (holds.value() != Holds::original) return changed;
  Status logged = journal.file().write_at(0, encode(identity.value(), changes));
  if (logged.ok()) logged = journal.file().flush();
  if (logged.ok()) logged = journal_files::flush_folder_of(journal.path());
  if (!logged.ok()) {
    return Status::failure("cannot write the journal beside the file: " + logged.error());
  }

  // From here on a kill leaves the journal, which puts the old bytes back.
  if (Status written = write_ranges(book.value(), changes, &Overwrite::bytes); !written.ok())
    return roll_back(book.value(), journal, changes, "cannot write the file: " + written.error());
  if (Status flushed = book.value().flush(); !flushed.ok()) {
    return roll_back(book.value(), journal, changes,
                     "cannot flush the file to the disk: " + flushed.error());
  }
  if (Status removed = journal.remove(); !removed.ok()) {
    return roll_back(book.value(), journal, changes,
                     "cannot remove the journal beside the file: " + removed.error());
  }
  return Status::success();
}

Outcome<bool> restore_interrupted_save(std::string_view path) {
  const auto journal_path = journal_files::journal_path(path);
  if (!journal_path.ok()) return Outcome<bool>::success(false);  // no file to restore
  return restore_from_journal_at(journal_path.value(), path);
}

Outcome<ReadOnlyFile> open_for_reading(std::string_view path) {
  // Opened before the look for a journal, which a name that is no link has beside it. The bytes
  // put back are written into the same file, which this handle then reads.
  auto file = ReadOnlyFile::open(path, LastLink::refused);
  if (file.ok()) {
    static_cast<void>(restore_from_journal_at(journal_files::journal_path_of_file(path), path));
    return file;
  }
  // A link, whose journal is beside the file it names, or nothing to read at all.
  static_cast<void>(restore_interrupted_save(path));
  return ReadOnlyFile::open(path);
}

}  // namespace quillmoor
