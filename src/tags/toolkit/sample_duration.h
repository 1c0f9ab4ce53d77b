// Internal to src/tags: a playing time from a sample count, in whole nanoseconds (whole seconds
// plus nanoseconds divided by 1e9), as every duration the tag pass gives. Pure.
#pragma once

#include <cstdint>

namespace quillmoor {

inline double seconds_from_samples(std::uint64_t frames, std::uint64_t sample_rate) {
  if (sample_rate == 0) return 0.0;
  const std::uint64_t seconds = frames / sample_rate;
  const std::uint64_t nanoseconds = frames % sample_rate * 1'000'000'000 / sample_rate;
  return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
}

}  // namespace quillmoor
