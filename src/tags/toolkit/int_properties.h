// TagLib 2.0.2 keeps a stream's length in milliseconds and its bitrate in int fields, computed
// from values a file sets as it likes; the input checks refuse a file whose values would take
// either past an int. Pure.
#pragma once

#include "base/outcome.h"

namespace quillmoor::tags {

bool fits_int(double value);

// TagLib's int length (ms) and bitrate of `frames` samples at `rate` over `size` bytes.
Status check_length(double frames, double rate, double size);

}  // namespace quillmoor::tags
