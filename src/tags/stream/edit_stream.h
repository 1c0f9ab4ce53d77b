// A TagLib stream that never writes to the file while TagLib edits it. The edited content is a
// piece table over the original bytes: TagLib reads back what it wrote (as MP4 chunk offsets
// need), every range it asks to change is checked against the content, and commit() applies the
// result safely: the bytes that differ overwritten in place when nothing moved, otherwise one
// sequential copy into a file beside the original that is checked and then atomically put in its
// place.
// Not thread-safe: one request owns the table and its streams.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "tags/stream/content_stream.h"
#include "tags/stream/read_ahead.h"

namespace quillmoor::tags {

class PieceTable {
 public:
  // Opens the file read-only; it is not written before commit().
  static Outcome<std::unique_ptr<PieceTable>> open(std::string_view path);

  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  std::uint64_t original_size() const { return original_size_; }
  // What the edit holds: its pieces and the bytes written into it (for tests that bound them).
  std::size_t piece_count() const { return pieces_.size(); }
  std::uint64_t added_size() const { return added_.size(); }
  // Why the first refused change was refused, or the first read of the file failed; once set,
  // commit() fails with it.
  const std::optional<std::string>& fault() const { return fault_; }
  // The system's text for the first read of the file that failed (or found it shorter than when
  // it was opened): the file could not be read, whatever its content.
  const std::optional<std::string>& read_error() const { return read_error_; }

  // Copies up to `length` bytes at `offset` of the edited content; fewer only at its end, or
  // where a read failed (read_error() says why).
  std::size_t read(std::uint64_t offset, char* out, std::size_t length);
  // The same of the original file, as it was opened.
  std::size_t read_original(std::uint64_t offset, char* out, std::size_t length);
  // Whether the edited content holds the original bytes [offset, offset + length) at `at`: left
  // in place by the edits (no reading needed) or written back unchanged.
  bool holds_original(std::uint64_t offset, std::uint64_t length, std::uint64_t at);
  // Replaces `removed` bytes at `offset` by `data`. Refused (recorded as the fault, content
  // unchanged) when the range does not lie inside the content.
  bool replace(std::uint64_t offset, std::uint64_t removed, std::string_view data);
  // Cuts the content to `size`, or extends it with zero bytes.
  void resize(std::uint64_t size);
  void refuse(std::string reason);

  // The edited content as a read-only file, to read it back before commit(). It reads through
  // the table, which must outlive it and stay unedited meanwhile; a read that fails names the
  // table's fault.
  std::unique_ptr<RandomAccessFile> edited_file();

  // Checks the edited content through `check` and writes it to the file. In place when every
  // original byte kept its offset and the size is unchanged (only the runs of bytes that differ
  // are written, under a journal: platform/save_journal.h; none at all for an edit that changed
  // nothing); otherwise a replacement file is written, flushed, read back by `check` and moved
  // over the original. Any failure leaves the file byte-identical, unless the disk fails so that
  // an in-place write cannot be undone at once (the failure then says so). The table is spent
  // afterwards.
  using Check = std::function<Status(TagLib::IOStream& edited)>;
  Status commit(const Check& check);

 private:
  struct Piece {
    std::uint64_t start;  // offset in the edited content
    std::uint64_t length;
    bool added;            // from added_ rather than from the original file
    std::uint64_t source;  // offset in the original file or in added_
  };

  PieceTable(std::string path, ReadOnlyFile file);
  std::size_t piece_at(std::uint64_t offset) const;
  void split_at(std::uint64_t offset);
  bool equals_original(std::uint64_t offset, std::uint64_t length, std::uint64_t at);
  void note_read_error(const std::string& text);
  Status stream_to(ReplacementFile& out);
  bool in_place() const;
  Status commit_in_place(const Check& check);
  Status commit_by_replacement(const Check& check);

  std::string path_;
  ReadOnlyFile file_;
  std::uint64_t original_size_ = 0;
  std::uint64_t size_ = 0;
  std::vector<Piece> pieces_;
  std::string added_;
  std::optional<std::string> fault_;
  std::optional<std::string> read_error_;
  ReadAhead original_reads_{file_};  // after file_, which it reads
  bool spent_ = false;
};

// TagLib's view of a piece table: a position and the IOStream calls, each mapped onto the
// table's checked operations. A read-only stream refuses every change.
class EditStream final : public ContentStream {
 public:
  EditStream(PieceTable& table, bool writable) : table_(table), writable_(writable) {}

  TagLib::FileName name() const override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, TagLib::offset_t start = 0,
              size_t replace = 0) override;
  void removeBlock(TagLib::offset_t start = 0, size_t length = 0) override;
  bool readOnly() const override { return !writable_; }
  void truncate(TagLib::offset_t length) override;

 private:
  std::uint64_t content_size() const override { return table_.size(); }
  std::size_t read_content(std::uint64_t offset, char* out, std::size_t length) override {
    return table_.read(offset, out, length);
  }

  PieceTable& table_;
  bool writable_;
};

}  // namespace quillmoor::tags
