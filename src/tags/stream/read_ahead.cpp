#include "tags/stream/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillmoor::tags {
namespace {

constexpr std::uint64_t kHeadWindow = 64 * 1024;
constexpr std::uint64_t kTailWindow = 16 * 1024;
constexpr std::uint64_t kSmallTailWindow = 4 * 1024;
// Past the bytes a read asks for: the headers and frames a reader looks at next.
constexpr std::uint64_t kMargin = 16 * 1024;
constexpr std::uint64_t kSmallWindow = 16 * 1024;
constexpr std::uint64_t kLargestExpected = 64 * 1024 * 1024;
constexpr std::size_t kStraightRead = 1024 * 1024;
// Past this a window that is not an announced range moves on rather than grows: a pass over the
// whole file (the ADTS frame count) reads it in steps of this size.
constexpr std::uint64_t kLargestGrowth = 1024 * 1024;
constexpr std::uint64_t kKeptBehind = 64 * 1024;

// Windows start on a page of the file, so that its bytes keep their offset within a page.
std::uint64_t page_start(std::uint64_t offset) { return offset / kWindowPage * kWindowPage; }

// A file that ends before the size it had when it was opened was cut short under us (or its
// reads fail without saying so): no reader may take that for its end.
Outcome<std::size_t> ended_early(std::uint64_t at, std::uint64_t size) {
  return Outcome<std::size_t>::failure("the file ends before byte " + std::to_string(at) +
                                       ", though it had " + std::to_string(size) +
                                       " bytes when it was opened");
}

}  // namespace

ReadAhead::ReadAhead(const RandomAccessFile& file) : file_(file), head_window_(kHeadWindow) {
  set_tail(kTailWindow);
}

void ReadAhead::set_tail(std::uint64_t window) {
  const std::uint64_t size = file_.size();
  tail_start_ = size <= kHeadWindow + kTailWindow ? 0 : page_start(size - window);
}

void ReadAhead::small_tail() { set_tail(kSmallTailWindow); }

ReadAhead::~ReadAhead() {
  for (Window& window : windows_) give_back_window_buffer(std::move(window.buffer));
}

void ReadAhead::expect(std::uint64_t offset, std::uint64_t length) {
  if (length > kLargestExpected) return;
  expected_begin_ = offset;
  expected_end_ = offset + length;
}

void ReadAhead::small_head() { head_window_ = kSmallWindow; }

bool ReadAhead::fetched_whole(std::uint64_t begin, std::uint64_t end) const {
  // A skipped range ends windows where it begins.
  if (!skipped_.empty() || begin > end || end > size()) return false;
  // A file no larger than head and tail, and a head window that reaches into the tail, are read
  // to the end at once.
  if (tail_start_ == 0 || head_window_ >= tail_start_) return true;
  return end <= head_window_ || begin >= tail_start_;
}

void ReadAhead::prefetch_tail() {
  // A file read whole has no tail apart.
  tail_hint_due_ = tail_start_ > 0;
}

Outcome<std::size_t> ReadAhead::read_file(std::uint64_t offset, char* out, std::size_t length) {
  std::size_t in_memory = 0;
  if (tail_hint_due_) {
    tail_hint_due_ = false;
    // A file in memory spares the hint its system call; one partly there gets it before the rest
    // of the first read waits for the disk.
    in_memory = file_.read_in_memory_at(offset, out, length);
    if (in_memory == length) return Outcome<std::size_t>::success(length);
    file_.prefetch(tail_start_, size() - tail_start_);
  }
  auto got = file_.read_at(offset + in_memory, out + in_memory, length - in_memory);
  if (!got.ok()) return got;
  return Outcome<std::size_t>::success(in_memory + got.value());
}

void ReadAhead::skip(std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t begin = std::min(offset, size());
  const std::uint64_t end = std::min(offset + length, size());
  if (end <= begin) return;
  // Merged with the ranges it meets, so that the list stays ordered and apart.
  ByteRange range{begin, end - begin};
  auto at = std::lower_bound(skipped_.begin(), skipped_.end(), begin,
                             [](const ByteRange& r, std::uint64_t v) { return r.end() < v; });
  while (at != skipped_.end() && at->offset <= range.end()) {
    const std::uint64_t merged_end = std::max(range.end(), at->end());
    range.offset = std::min(range.offset, at->offset);
    range.length = merged_end - range.offset;
    at = skipped_.erase(at);
  }
  skipped_.insert(at, range);
}

const ByteRange* ReadAhead::next_skipped(std::uint64_t at) const {
  for (const ByteRange& range : skipped_) {
    if (range.end() > at) return &range;
  }
  return nullptr;
}

std::uint64_t ReadAhead::skip_end_before(std::uint64_t at) const {
  std::uint64_t end = 0;
  for (const ByteRange& range : skipped_) {
    if (range.end() > at) break;
    end = range.end();
  }
  return end;
}

ReadAhead::Window* ReadAhead::window_holding(std::uint64_t at) {
  for (Window& window : windows_) {
    if (window.holds(at)) return &window;
  }
  return nullptr;
}

// A window that would end within the tail ends with the file; the tail is not read apart.
std::uint64_t ReadAhead::reach(std::uint64_t end) const {
  return end >= tail_start_ ? size() : std::min(end, size());
}

Outcome<ReadAhead::Window*> ReadAhead::load(Window& window, std::uint64_t offset,
                                            std::uint64_t end) {
  const auto size = static_cast<std::size_t>(end - offset);
  if (window.buffer.capacity < size) {
    give_back_window_buffer(std::move(window.buffer));
    window.buffer = take_window_buffer(size);
  }
  window.size = 0;
  auto got = read_file(offset, window.buffer.bytes.get(), size);
  if (!got.ok()) return Outcome<Window*>::failure(got.error());
  window.offset = offset;
  window.size = got.value();
  return Outcome<Window*>::success(&window);
}

Outcome<ReadAhead::Window*> ReadAhead::grow(Window& window, std::uint64_t end) {
  const auto size = static_cast<std::size_t>(end - window.offset);
  if (window.buffer.capacity < size) {
    WindowBuffer larger = take_window_buffer(size);
    std::memcpy(larger.bytes.get(), window.buffer.bytes.get(), window.size);
    give_back_window_buffer(std::exchange(window.buffer, std::move(larger)));
  }
  auto got = read_file(window.end(), window.buffer.bytes.get() + window.size,
                       static_cast<std::size_t>(end - window.end()));
  if (!got.ok()) return Outcome<Window*>::failure(got.error());
  window.size += got.value();
  return Outcome<Window*>::success(&window);
}

Outcome<ReadAhead::Window*> ReadAhead::fetch(std::uint64_t at, std::uint64_t need_end) {
  std::uint64_t from = at;
  const bool expected = at >= expected_begin_ && at < expected_end_;
  if (expected) {
    from = expected_begin_;  // all of it, also what the reader stepped over to get here
    need_end = std::max(need_end, expected_end_);
  }
  // No window reaches into a skipped range: it starts after the last one before `at` and ends
  // at the next one.
  const std::uint64_t floor = skip_end_before(at);
  const ByteRange* next = next_skipped(at);
  const std::uint64_t ceiling = next ? next->offset : size();
  from = std::max(from, floor);
  need_end = std::min(need_end, ceiling);
  const auto bounded = [&](std::uint64_t end) { return std::min(reach(end), ceiling); };
  // A window that holds `from` or ends shortly before it grows: the bytes between cost less
  // than a read of their own on any storage.
  for (Window& window : windows_) {
    if (window.size > 0 && window.offset <= from && from <= window.end() + kMargin &&
        window.end() <= at && window.end() >= floor) {
      // A block (a picture, padding) gets what it asks; a walk of small reads (headers, pages)
      // gets the window doubled, so that it costs few reads however far it goes.
      const std::uint64_t end = need_end - at >= kMargin
                                    ? need_end + kMargin
                                    : std::max(need_end + kMargin, window.offset + 2 * window.size);
      if (!expected && end - window.offset > kLargestGrowth) {
        // With the window's last bytes, which a reader of overlapping blocks asks for again.
        const std::uint64_t start =
            std::max(floor, page_start(std::max(window.offset, at - std::min(at, kKeptBehind))));
        return load(window, start, bounded(std::max(need_end + kMargin, start + kLargestGrowth)));
      }
      return grow(window, bounded(end));
    }
  }
  Window& window = windows_[next_];
  next_ = (next_ + 1) % kWindows;
  if (from < head_window_) return load(window, floor, bounded(std::max(need_end, head_window_)));
  if (from >= tail_start_) return load(window, std::max(floor, tail_start_), bounded(size()));
  return load(window, std::max(floor, page_start(from)),
              bounded(std::max(need_end, from + kSmallWindow)));
}

Outcome<std::size_t> ReadAhead::read(std::uint64_t offset, char* out, std::size_t length,
                                     Out holds) {
  if (offset >= size()) return Outcome<std::size_t>::success(0);
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size() - offset));
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    const ByteRange* skipped = next_skipped(at);
    if (skipped && skipped->offset <= at) {
      const auto zeros = static_cast<std::size_t>(std::min(offset + length, skipped->end()) - at);
      if (holds != Out::zeros) std::memset(out + done, 0, zeros);
      done += zeros;
      continue;
    }
    const std::uint64_t ceiling = skipped ? skipped->offset : size();
    const auto straight =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, ceiling - at));
    Window* window = window_holding(at);
    if (!window && straight >= kStraightRead) {
      // A large block (an audio pass, a huge picture): no window is worth the copy.
      auto got = read_file(at, out + done, straight);
      if (!got.ok()) return Outcome<std::size_t>::failure(got.error());
      done += got.value();
      if (got.value() < straight) return ended_early(at + got.value(), size());
      continue;
    }
    if (!window) {
      auto fetched = fetch(at, offset + length);
      if (!fetched.ok()) return Outcome<std::size_t>::failure(fetched.error());
      window = fetched.value();
      if (!window->holds(at)) return ended_early(window->end(), size());
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(straight, window->end() - at));
    std::memcpy(out + done, window->buffer.bytes.get() + (at - window->offset), n);
    done += n;
  }
  return Outcome<std::size_t>::success(done);
}

const char* ReadAhead::view(std::uint64_t offset, std::size_t length) {
  if (length >= kStraightRead || offset >= size() || length > size() - offset) return nullptr;
  // Skipped bytes are not in any window to point at.
  if (const ByteRange* next = next_skipped(offset); next && next->offset < offset + length) {
    return nullptr;
  }
  const auto holds_all = [&](const Window* window) {
    return window && window->holds(offset) && window->end() >= offset + length;
  };
  Window* window = window_holding(offset);
  if (!holds_all(window)) {
    if (!fetch(window ? window->end() : offset, offset + length).ok()) return nullptr;
    window = window_holding(offset);
    if (!holds_all(window)) return nullptr;
  }
  return window->buffer.bytes.get() + (offset - window->offset);
}

Outcome<std::size_t> ReadAhead::read_at(std::uint64_t offset, char* out, std::size_t length) const {
  // Reading fills the windows, which are this object's cache rather than its value.
  return const_cast<ReadAhead*>(this)->read(offset, out, length);
}

}  // namespace quillmoor::tags
