// The buffers a ReadAhead keeps its windows in, kept between files so that a file costs no
// allocation of its own: a buffer given back is kept for the next taker (the largest one that
// fits), unless it grew past what usual tags need (then its memory goes back to the system).
// Safe from any thread. A buffer starts on a page boundary: the kernel copies a file's cached
// pages into it several times faster when the bytes land at the same offset within a page as they
// come from.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace quillmoor::tags {

inline constexpr std::size_t kWindowPage = 4096;

struct PageAlignedDelete {
  void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kWindowPage}); }
};

struct WindowBuffer {
  std::unique_ptr<char[], PageAlignedDelete> bytes;
  std::size_t capacity = 0;
};

// A buffer of at least `capacity` bytes, its content undefined.
WindowBuffer take_window_buffer(std::size_t capacity);
void give_back_window_buffer(WindowBuffer buffer);

}  // namespace quillmoor::tags
