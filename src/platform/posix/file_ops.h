// The POSIX calls that the readers and savers of platform/ share (file_access.cpp, atomic_file.cpp,
// journal_files.cpp): opens, reads and whole writes, locks that tell a live save from a killed one,
// the folder flush, links followed, and the words for a file the system will not let us write.
// Internal to src/platform/posix.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillmoor::posix {

Status failure_from_errno();

bool has_nul(std::string_view path);

// ::open(path, flags | O_CLOEXEC, mode), again after a signal; the descriptor or -1 with errno.
int open_retrying(const std::string& path, int flags, mode_t mode = 0);

// Up to `length` bytes at `offset` (pread); fewer only at the end of the file.
Outcome<std::size_t> read_at(int fd, std::uint64_t offset, char* buffer, std::size_t length);

// Writes all of `data`, at `*offset` when one is given (pwrite), else at the file's position.
Status write_all(int fd, const char* data, std::size_t length, const off_t* offset);

// flock(LOCK_EX | flags), again after a signal; 0 or -1 with errno.
int lock_exclusive(int fd, int flags);

// Whether `path` still names the file open as `fd` (a clean-up in another process may have
// removed the name between its creation and our lock): yes; no (the name is gone or names another
// file); or unknown, when a stat failed (errno says why).
enum class Naming { same, other, unknown };
Naming naming_of(const std::string& path, int fd);
bool names_file(const std::string& path, int fd);

// Locks the file just created as `path` and open as `fd`, which a clean-up in another process may
// have removed before the lock: true, the file is ours and locked; false, the name is gone or
// names another file (try a new one); a failure, after removing the name, when that cannot be told.
// The caller closes `fd` unless it keeps the file.
Outcome<bool> lock_created(const std::string& path, int fd);

std::string folder_of(const std::string& file);

// Makes the entries of the folder that holds `file` durable: a new or removed name survives a
// power loss once this returns.
Status sync_folder(const std::string& file);

// Replacing or journalling a symbolic link would leave the linked book unprotected, so the link
// is followed to the file it names.
Outcome<std::string> resolve_link(const std::string& path);

// Why `path` may not be written, from the errno of an attempt (EACCES: read-only to this user;
// EPERM: marked immutable or append-only; else the system's words alone), with the system's text.
std::string write_refusal_text(const std::string& path, int error);

}  // namespace quillmoor::posix
