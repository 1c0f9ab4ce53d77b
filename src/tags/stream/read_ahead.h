// Serves reads of one file from a few positioned reads sized to what the reader asks, for TagLib's
// many small ones. The first read near the start fetches a head window (the first 64 KiB, where the
// usual tags lie); the first read near the end a tail window (the last 16 KiB: ID3v1, APE footers,
// the last Ogg page; 4 KiB for a reader that asks for a small one). A read running past a window's
// end grows that window in one read to what it asks and a margin (a small read doubles the window),
// so the rest of a large ID3v2 tag or FLAC picture costs one more read; a range announced by
// expect() (an MP4 moov whose size its box header gives) is fetched whole by its first read. Other
// windows grow to 1 MiB at most, then move on (a pass over the whole file goes in steps of that). A
// read elsewhere gets a small window of its own. A window that would reach into the tail reaches
// the end of the file, and a file no larger than head and tail is read whole in one go; a read of a
// megabyte or more beyond the windows goes straight into the caller's buffer. Windows start on a
// page of the file (or where a skipped range ends). The file is never seeked. The windows' buffers
// come from a store kept between files (window_buffers.h), not the heap. Ranges announced by skip()
// (a picture's bytes that nobody will use) read as zeros, and from then on no window reaches into
// them: what no window held yet is never read from the file. Not thread-safe: one stream reads
// through it at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/outcome.h"
#include "platform/file_access.h"
#include "tags/stream/window_buffers.h"
#include "tags/toolkit/byte_range.h"

namespace quillmoor::tags {

class ReadAhead final : public RandomAccessFile {
 public:
  // Reads `file`, which must outlive this.
  explicit ReadAhead(const RandomAccessFile& file);
  // Bound to its file: an owner that moved would leave a copy reading the old one.
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() override;

  std::uint64_t size() const override { return file_.size(); }

  // What `out` holds when a read starts: where it holds zeros already, skipped bytes are left
  // as they are (a skipped picture is often most of a large tag).
  enum class Out { any, zeros };
  // Copies up to `length` bytes at `offset` into `out`; fewer only at the end of the file. Fails
  // with the system's text when a read fails, and when the file ends before the size it had when
  // it was opened.
  Outcome<std::size_t> read(std::uint64_t offset, char* out, std::size_t length,
                            Out holds = Out::any);
  // The `length` bytes at `offset` in place in one window, read into one first where none holds
  // them yet; valid until the next read. Null where they do not fit in one window (a large
  // block, the end of the file, a failed read): read() then copies them.
  const char* view(std::uint64_t offset, std::size_t length);
  // The same as read(), for readers that take a RandomAccessFile (the MPEG frame sampling).
  Outcome<std::size_t> read_at(std::uint64_t offset, char* out, std::size_t length) const override;

  // The reader will read [offset, offset + length): the first read in it fetches all of it that
  // no window holds yet (up to a bound, past which windows grow as usual).
  void expect(std::uint64_t offset, std::uint64_t length);
  // Nobody will use the bytes of [offset, offset + length): they read as zeros from now on, also
  // where a window holds them already, without touching the file. Ranges may be announced in any
  // order.
  void skip(std::uint64_t offset, std::uint64_t length);
  // The first read near the start fetches a small window rather than the head: for a reader that
  // walks the first headers to find ranges to skip where the head window would reach.
  void small_head();
  // The tail window is a small one: for a reader that looks at no more than a few KiB at the end
  // (MPEG's ID3v1 tag, APE footer and last frame). Before any read.
  void small_tail();
  // Whether [begin, end) lies within the head window or the tail window, which the first read of
  // any of its bytes fetches whole: skipping bytes there saves no read.
  bool fetched_whole(std::uint64_t begin, std::uint64_t end) const;
  // The reader will end at the tail: the file is told with the first read, so that a cold disk
  // fetches the tail while the head is read rather than after it. Where the first read finds its
  // bytes in memory already, the tail is taken to be there too, and the file is not told.
  void prefetch_tail();

 private:
  struct Window {
    std::uint64_t offset = 0;
    std::size_t size = 0;  // 0 while not read
    WindowBuffer buffer;
    std::uint64_t end() const { return offset + size; }
    bool holds(std::uint64_t at) const { return at >= offset && at - offset < size; }
  };
  static constexpr std::size_t kWindows = 6;

  void set_tail(std::uint64_t window);
  Window* window_holding(std::uint64_t at);
  // The window that now holds `at`, read or grown for a read that needs bytes up to `need_end`.
  Outcome<Window*> fetch(std::uint64_t at, std::uint64_t need_end);
  Outcome<Window*> load(Window& window, std::uint64_t offset, std::uint64_t end);
  // The file's read_at(), the tail's hint given first where it is due.
  Outcome<std::size_t> read_file(std::uint64_t offset, char* out, std::size_t length);
  Outcome<Window*> grow(Window& window, std::uint64_t end);
  std::uint64_t reach(std::uint64_t end) const;
  // The first skipped range that ends after `at`, or null.
  const ByteRange* next_skipped(std::uint64_t at) const;
  // The end of the last skipped range that ends at or before `at` (0 without one).
  std::uint64_t skip_end_before(std::uint64_t at) const;

  const RandomAccessFile& file_;
  std::uint64_t tail_start_;  // the tail window covers [tail_start_, size)
  std::uint64_t head_window_;
  std::uint64_t expected_begin_ = 0, expected_end_ = 0;
  bool tail_hint_due_ = false;
  std::vector<ByteRange> skipped_;  // in file order, not overlapping
  std::array<Window, kWindows> windows_;
  std::size_t next_ = 0;  // the window to replace next, oldest first
};

}  // namespace quillmoor::tags
