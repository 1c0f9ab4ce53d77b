// Saving a new version of a file so that its name always holds either the old bytes or the
// complete new ones: the new version is written beside it (platform/replacement_name.h), flushed
// to the disk and moved over it in one atomic step, keeping the file's permissions. While a save
// lives it holds its temporary file locked (POSIX: an flock; Windows: a handle that shares no
// deletion), so another process can tell a killed save's leftover from a live one. (Same-size
// changes are written in place instead, through a journal: platform/save_journal.h.) Paths are
// UTF-8 texts; failures carry the operating system's error text, and say when the file may not be
// written (read-only, immutable) or its folder cannot hold a new file. Objects are used by one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
  // target's attributes, creation time and access rules over first). Failures say what failed.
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

}  // namespace quillmoor
