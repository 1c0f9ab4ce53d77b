#include "tags/stream/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace quillmoor::tags {
namespace {

constexpr std::size_t kHeadWindow = 256 * 1024;
constexpr std::size_t kTailWindow = 128 * 1024;
constexpr std::size_t kFurtherWindow = 128 * 1024;

}  // namespace

ReadAhead::ReadAhead(const RandomAccessFile& file) : file_(file) {
  const std::uint64_t size = file_.size();
  const bool whole = size <= kHeadWindow + kTailWindow;
  head_end_ = whole ? size : kHeadWindow;
  tail_start_ = whole ? size : size - kTailWindow;
}

ReadAhead::Window* ReadAhead::window_holding(std::uint64_t at) {
  if (head_.holds(at)) return &head_;
  if (tail_.holds(at)) return &tail_;
  for (Window& window : further_) {
    if (window.holds(at)) return &window;
  }
  return nullptr;
}

// `capacity` is the most the window is ever loaded with.
Outcome<ReadAhead::Window*> ReadAhead::load(Window& window, std::uint64_t offset, std::size_t size,
                                            std::size_t capacity) {
  if (!window.bytes) window.bytes = std::make_unique_for_overwrite<char[]>(capacity);
  window.size = 0;
  auto got = file_.read_at(offset, window.bytes.get(), size);
  if (!got.ok()) return Outcome<Window*>::failure(got.error());
  window.offset = offset;
  window.size = got.value();
  return Outcome<Window*>::success(&window);
}

Outcome<ReadAhead::Window*> ReadAhead::load_window_for(std::uint64_t at) {
  if (at < head_end_) {
    const auto size = static_cast<std::size_t>(head_end_);
    return load(head_, 0, size, size);
  }
  if (at >= tail_start_) {
    const auto size = static_cast<std::size_t>(this->size() - tail_start_);
    return load(tail_, tail_start_, size, size);
  }
  Window& window = further_[next_further_];
  next_further_ = (next_further_ + 1) % kFurtherWindows;
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(kFurtherWindow, tail_start_ - at));
  return load(window, at, size, kFurtherWindow);
}

Outcome<std::size_t> ReadAhead::read(std::uint64_t offset, char* out, std::size_t length) {
  if (offset >= size()) return Outcome<std::size_t>::success(0);
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size() - offset));
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    Window* window = window_holding(at);
    if (!window && at >= head_end_ && at < tail_start_ && length - done >= kFurtherWindow) {
      // A large block (a picture, an audio copy) between head and tail: no window is worth it.
      auto got = file_.read_at(at, out + done, length - done);
      if (!got.ok()) return Outcome<std::size_t>::failure(got.error());
      return Outcome<std::size_t>::success(done + got.value());
    }
    if (!window) {
      auto loaded = load_window_for(at);
      if (!loaded.ok()) return Outcome<std::size_t>::failure(loaded.error());
      window = loaded.value();
      if (!window->holds(at)) break;  // the file is shorter than when it was opened
    }
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(length - done, window->offset + window->size - at));
    std::memcpy(out + done, window->bytes.get() + (at - window->offset), n);
    done += n;
  }
  return Outcome<std::size_t>::success(done);
}

}  // namespace quillmoor::tags
