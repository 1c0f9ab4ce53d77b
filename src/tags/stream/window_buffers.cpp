#include "tags/stream/window_buffers.h"

#include <array>
#include <mutex>
#include <utility>

namespace quillmoor::tags {
namespace {

constexpr std::size_t kGranule = 64 * 1024;
// Larger than the tags and covers of nearly every file: such a buffer is not kept.
constexpr std::size_t kLargestKept = 2 * 1024 * 1024;
// A head, a tail and two more for each of several readers at once.
constexpr std::size_t kKept = 32;

// One store for the process rather than one per thread: a thread's own store would be freed by a
// destructor at thread exit, which mingw's thread-local storage runs after the storage is gone.
// The lock is held for a scan of a few pointers, a few times a file.
struct Store {
  std::mutex mutex;
  std::array<WindowBuffer, kKept> kept;
};

Store& store() {
  static Store instance;
  return instance;
}

}  // namespace

WindowBuffer take_window_buffer(std::size_t capacity) {
  {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    // The largest that fits: the first window a file reads (its head) is the one that grows.
    WindowBuffer* best = nullptr;
    for (WindowBuffer& kept : s.kept) {
      if (kept.bytes && kept.capacity >= capacity && (!best || kept.capacity > best->capacity))
        best = &kept;
    }
    if (best) return std::exchange(*best, {});
  }
  const std::size_t rounded = (capacity + kGranule - 1) / kGranule * kGranule;
  return {std::unique_ptr<char[], PageAlignedDelete>(
              static_cast<char*>(::operator new[](rounded, std::align_val_t{kWindowPage}))),
          rounded};
}

void give_back_window_buffer(WindowBuffer buffer) {
  if (!buffer.bytes || buffer.capacity > kLargestKept) return;
  Store& s = store();
  const std::lock_guard lock(s.mutex);
  WindowBuffer* smallest = nullptr;
  for (WindowBuffer& kept : s.kept) {
    if (!kept.bytes) {
      kept = std::move(buffer);
      return;
    }
    if (!smallest || kept.capacity < smallest->capacity) smallest = &kept;
  }
  // The one it replaces is freed once the lock is released, with `buffer`.
  if (smallest->capacity < buffer.capacity) std::swap(*smallest, buffer);
}

}  // namespace quillmoor::tags
