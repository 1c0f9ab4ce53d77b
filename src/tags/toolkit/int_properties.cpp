/*
 * Tests in double arithmetic whether a stream's length and bitrate would still fit an int.
 */
#include "tags/toolkit/int_properties.h"

#include <string>

namespace quillmoor::tags {

// The bounds are exclusive because conversion drops the fraction: 2147483647.9 still fits. NaN
// fails both comparisons and is refused.
bool fits_int(double value) { return value > -2147483649.0 && value < 2147483648.0; }

Status check_length(double frames, double rate, double size) {
  const double length = frames * 1000.0 / rate;
  if (fits_int(length + 0.5) && fits_int(size * 8.0 / length + 0.5)) {
    return Status::success();
  }
  return Status::failure("the stream claims " + std::to_string(frames) + " samples at " +
                         std::to_string(rate) + " Hz, beyond what its length can hold");
}

}  // namespace quillmoor::tags
