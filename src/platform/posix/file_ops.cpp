/*
 * Wrappers over POSIX calls that turn errno into a Status or an Outcome and hide interrupted calls
 * and short transfers from their callers. Descriptors passed in are borrowed and stay open, while
 * a function that opens one for its own use closes it before it returns. A flock belongs to the
 * open file and not to its name, so lock_created() takes the lock first and then has naming_of()
 * compare the name with the descriptor.
 */
#include "platform/posix/file_ops.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include "platform/path_rules.h"
#include "platform/posix/os_error.h"

namespace quillmoor::posix {
namespace {

// An inode number is unique only within its device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#ifdef FS_IOC_GETFLAGS
// The file attribute flags that forbid writing (chattr +i, +a), or 0 where none can be read.
int write_forbidding_flags(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  int flags = 0;
  const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return known ? flags & (FS_IMMUTABLE_FL | FS_APPEND_FL) : 0;
}
#endif

}  // namespace

// Call this straight after the failed call: a close() or unlink() in between may overwrite errno.
Status failure_from_errno() { return Status::failure(os_error_text(errno)); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

int open_retrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Outcome<std::size_t> read_at(int fd, std::uint64_t offset, char* buffer, std::size_t length) {
  std::size_t total = 0;
  while (total < length) {
    const ssize_t got =
        ::pread(fd, buffer + total, length - total, static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Outcome<std::size_t>::failure(os_error_text(errno));
    // The end of the file is a success with a short count: 100 bytes asked at offset 950 of a
    // 1000-byte file give 50, then 0, and the result is 50.
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return Outcome<std::size_t>::success(total);
}

Status write_all(int fd, const char* data, std::size_t length, const off_t* offset) {
  std::size_t done = 0;
  while (done < length) {
    // A write may take fewer bytes than asked. With *offset 4096 and length 1000, a first write of
    // 600 leaves 400 to go at 4696.
    const ssize_t n =
        offset ? ::pwrite(fd, data + done, length - done, *offset + static_cast<off_t>(done))
               : ::write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure_from_errno();
    done += static_cast<std::size_t>(n);
  }
  return Status::success();
}

// Only EINTR repeats the call, so with LOCK_NB in flags a lock held elsewhere returns at once with
// EWOULDBLOCK.
int lock_exclusive(int fd, int flags) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | flags);
  } while (result != 0 && errno == EINTR);
  return result;
}

Naming naming_of(const std::string& path, int fd) {
  struct stat named, open;
  if (::fstat(fd, &open) != 0) return Naming::unknown;
  // lstat() does not follow a link, so a link put in the file's place counts as another file even
  // if it leads to this one. Only ENOENT proves the name gone; after other errors errno is left
  // for the caller.
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? Naming::other : Naming::unknown;
  return same_file(named, open) ? Naming::same : Naming::other;
}

bool names_file(const std::string& path, int fd) { return naming_of(path, fd) == Naming::same; }

Outcome<bool> lock_created(const std::string& path, int fd) {
  // Where the file system has no flock, no clean-up can take the lock either, and none removes.
  if (lock_exclusive(fd, 0) != 0) return Outcome<bool>::success(true);
  const Naming naming = naming_of(path, fd);
  // A name a clean-up removed (or that names another save's file by now) is left alone; one that
  // cannot be told apart is ours, and goes.
  if (naming != Naming::unknown) return Outcome<bool>::success(naming == Naming::same);
  // Saved first, since unlink() may change errno.
  const int error = errno;
  ::unlink(path.c_str());
  return Outcome<bool>::failure("cannot check the new file beside it: " + os_error_text(error));
}

std::string folder_of(const std::string& file) {
  // A file without a folder part lies in the working directory, which open() takes as "." but not
  // as an empty path.
  const std::string folder = posix_parent_folder(file).value_or(".");
  return folder.empty() ? "." : folder;
}

Status sync_folder(const std::string& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure_from_errno();
  Status status = Status::success();
  // The status is made before close(), which may change errno.
  if (::fsync(fd) != 0) status = failure_from_errno();
  ::close(fd);
  return status;
}

Outcome<std::string> resolve_link(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Outcome<std::string>::failure(os_error_text(errno));
  // Only a link in the last component is resolved; any other path comes back as it was given.
  if (!S_ISLNK(info.st_mode)) return Outcome<std::string>::success(path);
  // With a null buffer realpath() allocates the result, which must go to free(). It fails for a
  // link whose target is missing.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Outcome<std::string>::failure(os_error_text(errno));
  std::string result(resolved);
  ::free(resolved);
  return Outcome<std::string>::success(std::move(result));
}

std::string write_refusal_text(const std::string& path, int error) {
  const std::string system = os_error_text(error);
  if (error == EACCES) return "the file is read-only: " + system;
  if (error == EPERM) {
#ifdef FS_IOC_GETFLAGS
    // EPERM has several causes, so the flags are looked up to tell them apart. When neither is
    // found, the general wording below is used.
    const int flags = write_forbidding_flags(path);
    if (flags & FS_IMMUTABLE_FL) return "the file is marked immutable: " + system;
    if (flags & FS_APPEND_FL) return "the file is marked append-only: " + system;
#endif
  }
  return "the file cannot be written: " + system;
}

}  // namespace quillmoor::posix
