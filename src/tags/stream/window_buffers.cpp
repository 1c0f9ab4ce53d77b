#include "tags/stream/window_buffers.h"

#include <array>
#include <utility>

namespace quillmoor::tags {
namespace {

constexpr std::size_t kGranule = 64 * 1024;
// Larger than the tags and covers of nearly every file: such a buffer is not kept.
constexpr std::size_t kLargestKept = 2 * 1024 * 1024;
constexpr std::size_t kKept = 4;  // a head, a tail and two more

struct Store {
  std::array<WindowBuffer, kKept> kept;
};

Store& store() {
  thread_local Store instance;
  return instance;
}

}  // namespace

WindowBuffer take_window_buffer(std::size_t capacity) {
  Store& s = store();
  // The largest that fits: the first window a file reads (its head) is the one that grows.
  WindowBuffer* best = nullptr;
  for (WindowBuffer& kept : s.kept) {
    if (kept.bytes && kept.capacity >= capacity && (!best || kept.capacity > best->capacity))
      best = &kept;
  }
  if (best) return std::exchange(*best, {});
  const std::size_t rounded = (capacity + kGranule - 1) / kGranule * kGranule;
  return {std::unique_ptr<char[], PageAlignedDelete>(
              static_cast<char*>(::operator new[](rounded, std::align_val_t{kWindowPage}))),
          rounded};
}

void give_back_window_buffer(WindowBuffer buffer) {
  if (!buffer.bytes || buffer.capacity > kLargestKept) return;
  Store& s = store();
  WindowBuffer* smallest = nullptr;
  for (WindowBuffer& kept : s.kept) {
    if (!kept.bytes) {
      kept = std::move(buffer);
      return;
    }
    if (!smallest || kept.capacity < smallest->capacity) smallest = &kept;
  }
  if (smallest->capacity < buffer.capacity) *smallest = std::move(buffer);
}

}  // namespace quillmoor::tags
