// Saving a new version of a file so that its name always holds either the old bytes or the
// complete new ones: the new version is written beside it, flushed to the disk and moved over it
// in one atomic step, keeping the file's permissions. Small same-size changes may instead be
// written in place. Paths are UTF-8 texts; failures carry the operating system's error text.
// Objects are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace quillmoor {

class ReplacementFile {
 public:
  // An empty temporary file in the folder of `target` (of a link's target, for a symbolic link).
  static Outcome<ReplacementFile> create(std::string_view target);

  ReplacementFile(ReplacementFile&&) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) noexcept;
  // Removes the temporary file unless commit() succeeded.
  ~ReplacementFile();

  const std::string& temporary_path() const { return temporary_path_; }

  Status write(const char* data, std::size_t length);
  // Flushes the content to the disk and closes the file; it can then be read back by its path.
  Status finish();
  // Puts the finished file in the target's place in one atomic step.
  Status commit();

 private:
  struct Handle;
  ReplacementFile(std::unique_ptr<Handle> handle, std::string target, std::string temporary);

  std::unique_ptr<Handle> handle_;
  std::string target_;
  std::string temporary_path_;
};

struct Overwrite {
  std::uint64_t offset = 0;
  std::string_view bytes;
};

// Writes each range over the existing file at `path` and flushes it. Refuses, writing nothing,
// when the file's size is no longer `expected_size` (it changed since it was read).
Status overwrite_in_place(std::string_view path, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes);

}  // namespace quillmoor
