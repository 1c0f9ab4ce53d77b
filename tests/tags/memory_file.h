// A file's bytes in memory, as a TagFile reads them, with the ranges of its positioned reads:
// tests count and place a reader's reads on it, and make them fail from a given one on, as on a
// disk gone bad. One reader at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_access.h"

namespace quillmoor::testing {

class MemoryFile final : public RandomAccessFile {
 public:
  // Reads fail from the `fail_at`th on (0: never).
  explicit MemoryFile(std::string bytes, std::size_t fail_at = 0)
      : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override {
    reads_.emplace_back(offset, length);
    if (fail_at_ > 0 && reads_.size() >= fail_at_) {
      return Outcome<std::size_t>::failure("Input/output error");
    }
    if (offset >= bytes_.size()) return Outcome<std::size_t>::success(0);
    return Outcome<std::size_t>::success(bytes_.copy(buffer, length, offset));
  }
  // Every read so far, failed ones too, as offset and length.
  const std::vector<std::pair<std::uint64_t, std::size_t>>& reads() const { return reads_; }

 private:
  std::string bytes_;
  std::size_t fail_at_;
  mutable std::vector<std::pair<std::uint64_t, std::size_t>> reads_;
};

}  // namespace quillmoor::testing
