// Saving a new version of a file so that its name always holds either the old bytes or the
// complete new ones: the new version is written beside it (platform/replacement_name.h), flushed
// to the disk and moved over it in one atomic step, keeping the file's permissions. While a save
// lives it holds its temporary file locked (POSIX: an flock; Windows: a handle that shares no
// deletion), so another process can tell a killed save's leftover from a live one. Small same-size
// changes may instead be written in place. Paths are UTF-8 texts; failures carry the operating
// system's error text. Objects are used by one thread at a time.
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
  // An empty temporary file in the folder of `target` (of a link's target, for a symbolic link),
  // locked until the object ends. Fails when `target` may not be written.
  static Outcome<ReplacementFile> create(std::string_view target);

  ReplacementFile(ReplacementFile&&) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) noexcept;
  // Removes the temporary file unless commit() succeeded.
  ~ReplacementFile();

  const std::string& temporary_path() const { return temporary_path_; }

  Status write(const char* data, std::size_t length);
  // Flushes the content to the disk; the file can then be read back by its path, and stays locked.
  Status finish();
  // Puts the finished file in the target's place in one atomic step (on Windows carrying the
  // target's attributes, creation time and access rules over first).
  Status commit();

 private:
  struct Handle;
  ReplacementFile(std::unique_ptr<Handle> handle, std::string target, std::string temporary);

  std::unique_ptr<Handle> handle_;
  std::string target_;
  std::string temporary_path_;
};

// Fails, saying that the file is open in another program, when one holds `target` open so that
// it cannot be replaced (Windows: without sharing its deletion). On POSIX an open file never
// stops a rename.
Status check_replaceable(std::string_view target);

// Removes the temporary files that killed saves of `target` left beside it: only names of the
// replacement pattern for this file, only regular files, and only those no live save holds.
// Whatever cannot be removed stays; nothing fails.
void remove_abandoned_replacements(std::string_view target);

struct Overwrite {
  std::uint64_t offset = 0;
  std::string_view bytes;
};

// Writes each range over the existing file at `path` and flushes it. Refuses, writing nothing,
// when the file's size is no longer `expected_size` (it changed since it was read).
Status overwrite_in_place(std::string_view path, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes);

}  // namespace quillmoor
