// The buffers a ReadAhead keeps its windows in, kept per thread between files so that a file
// costs no allocation of its own: a buffer given back is kept for the next taker on the same
// thread, unless it grew past what usual tags need (then its memory goes back to the system).
// Each thread has its own store; a buffer may be given back on another thread than took it.
#pragma once

#include <cstddef>
#include <memory>

namespace quillmoor::tags {

struct WindowBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
};

// A buffer of at least `capacity` bytes, its content undefined.
WindowBuffer take_window_buffer(std::size_t capacity);
void give_back_window_buffer(WindowBuffer buffer);

}  // namespace quillmoor::tags
