// The file operations under the journalled in-place write (platform/save_journal.h), one
// implementation per system (posix/, win32/). Internal to src/platform. Failures carry the
// operating system's error text. An OpenFile is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillmoor::journal_files {

// What tells one file from every other on the machine, and its size.
struct FileIdentity {
  std::uint64_t volume = 0;  // POSIX: the device; Windows: the volume's serial number
  std::uint64_t index = 0;   // POSIX: the inode; Windows: the file index
  std::uint64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

class OpenFile {
 public:
  // The existing file at `path`, to read and write. A refusal says why where the system tells
  // (the file is read-only, immutable, or open in another program).
  static Outcome<OpenFile> open_for_update(const std::string& path);
  // A new file at `path`, made only where nothing is there (none when something is), with the
  // permissions of `like`. It stays locked against open_locked() until it is removed or closed.
  static Outcome<std::optional<OpenFile>> create_locked(const std::string& path,
                                                        const OpenFile& like);
  // The file at `path` with its lock taken, waiting a few seconds for a holder to let go; none
  // when there is no regular file at `path`. Where nothing is there, as for nearly every book,
  // that costs one failed system call.
  static Outcome<std::optional<OpenFile>> open_locked(const std::string& path);

  OpenFile(OpenFile&&) noexcept;
  OpenFile& operator=(OpenFile&&) noexcept;
  ~OpenFile();

  Outcome<FileIdentity> identity() const;
  // Up to `length` bytes at `offset`; fewer only at the end of the file.
  Outcome<std::size_t> read_at(std::uint64_t offset, char* out, std::size_t length) const;
  Status write_at(std::uint64_t offset, std::string_view bytes);
  // Makes the content durable.
  Status flush();
  // Removes the file's name (`path`, by which it was opened) while it is still locked.
  Status remove(const std::string& path);

 private:
  struct Handle;
  explicit OpenFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// Where the journal of the file at `path` lives: beside the file, beside the one a symbolic link
// names (POSIX). Fails when nothing can be found at `path`.
Outcome<std::string> journal_path(std::string_view path);

// The same, asking the system nothing, for a `path` known to name the file itself: opened with
// LastLink::refused (platform/file_access.h).
std::string journal_path_of_file(std::string_view path);

// Makes a new or removed name in the folder that holds `path` durable (Windows: nothing to do,
// NTFS logs its folders' changes with the file's own).
Status flush_folder_of(const std::string& path);

}  // namespace quillmoor::journal_files
