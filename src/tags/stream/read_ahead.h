// Serves reads of one file from a few large positioned reads, for TagLib's many small ones: a
// head window (the first 256 KiB, where most tags and covers lie), a tail window (the last
// 128 KiB: ID3v1, APE footers, the last Ogg page, a moov after the audio) and, only when asked
// for bytes outside both, further windows of 128 KiB. A file no larger than head and tail
// together is read whole in one go; a read larger than a window beyond the head and tail goes
// straight into the caller's buffer. The file is never seeked. Not thread-safe: one stream reads
// through it at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/outcome.h"
#include "platform/file_access.h"

namespace quillmoor::tags {

class ReadAhead {
 public:
  // Reads `file`, which must outlive this.
  explicit ReadAhead(const RandomAccessFile& file);
  // Bound to its file: an owner that moved would leave a copy reading the old one.
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::uint64_t size() const { return file_.size(); }

  // Copies up to `length` bytes at `offset` into `out`; fewer only at the end of the file (or
  // where it shrank since it was opened). Fails with the system's text when a read fails.
  Outcome<std::size_t> read(std::uint64_t offset, char* out, std::size_t length);

 private:
  struct Window {
    std::uint64_t offset = 0;
    std::size_t size = 0;  // 0 while not read
    std::unique_ptr<char[]> bytes;
    bool holds(std::uint64_t at) const { return at >= offset && at - offset < size; }
  };
  static constexpr std::size_t kFurtherWindows = 4;

  Window* window_holding(std::uint64_t at);
  Outcome<Window*> load_window_for(std::uint64_t at);
  Outcome<Window*> load(Window& window, std::uint64_t offset, std::size_t size,
                        std::size_t capacity);

  const RandomAccessFile& file_;
  std::uint64_t head_end_;    // the head window covers [0, head_end_)
  std::uint64_t tail_start_;  // the tail window covers [tail_start_, size)
  Window head_, tail_;
  std::array<Window, kFurtherWindows> further_;
  std::size_t next_further_ = 0;  // the one to replace next, oldest first
};

}  // namespace quillmoor::tags
