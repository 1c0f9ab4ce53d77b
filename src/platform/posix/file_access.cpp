/*
 * Opens regular files on POSIX and reads them by position through one descriptor, owned by a
 * Handle. open() settles type and size once; the reads pass their own offsets. After close() or a
 * move the handle is null, which read_at() reports as EBADF, read_in_memory_at() as 0 bytes and
 * prefetch() ignores.
 */
#include "platform/file_access.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/file_ops.h"
#include "platform/posix/os_error.h"

namespace quillmoor {

// The descriptor stays -1 until an open succeeds, so a failed open closes nothing, while later
// early returns in open() release it here.
struct ReadOnlyFile::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

Outcome<ReadOnlyFile> ReadOnlyFile::open(std::string_view path, LastLink link) {
  if (posix::has_nul(path)) {
    return Outcome<ReadOnlyFile>::failure("the path contains a NUL character");
  }
  auto handle = std::make_unique<Handle>();
  const int flags = link == LastLink::refused ? O_NOFOLLOW : 0;
  // Non-blocking, so that a FIFO never stalls the open; regular files ignore the flag.
  handle->fd = posix::open_retrying(std::string(path), O_RDONLY | O_NONBLOCK | flags);
  if (handle->fd < 0) return Outcome<ReadOnlyFile>::failure(os_error_text(errno));
  struct stat info;
  // Asking the descriptor, not the path, ties type and size to the file actually opened, even if
  // the name is replaced meanwhile.
  if (::fstat(handle->fd, &info) != 0) return Outcome<ReadOnlyFile>::failure(os_error_text(errno));
  // POSIX lets a folder be opened read-only, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) return Outcome<ReadOnlyFile>::failure(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return Outcome<ReadOnlyFile>::failure("not a regular file");
  return Outcome<ReadOnlyFile>::success(
      ReadOnlyFile(std::move(handle), static_cast<std::uint64_t>(info.st_size)));
}

ReadOnlyFile::ReadOnlyFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
// Defaulted here because unique_ptr needs the complete Handle to delete it.
ReadOnlyFile::~ReadOnlyFile() = default;

// Only the handle goes: size() still answers with the old size_.
void ReadOnlyFile::close() { handle_.reset(); }

Outcome<std::size_t> ReadOnlyFile::read_at(std::uint64_t offset, char* buffer,
                                           std::size_t length) const {
  if (!handle_) return Outcome<std::size_t>::failure(os_error_text(EBADF));
  return posix::read_at(handle_->fd, offset, buffer, length);
}

std::size_t ReadOnlyFile::read_in_memory_at(std::uint64_t offset, char* buffer,
                                            std::size_t length) const {
#ifdef RWF_NOWAIT
  if (!handle_) return 0;
  iovec piece{buffer, length};
  ssize_t got;
  // A signal is no answer about the cache, so only EINTR repeats the call. If 8192 bytes are asked
  // and just the first 4096 are cached, the result may be 4096.
  do {
    got = ::preadv2(handle_->fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
  } while (got < 0 && errno == EINTR);
  // EAGAIN: not in memory; EOPNOTSUPP, ENOSYS: no such reads here.
  return got > 0 ? static_cast<std::size_t>(got) : 0;
#else
  return RandomAccessFile::read_in_memory_at(offset, buffer, length);
#endif
}

void ReadOnlyFile::prefetch(std::uint64_t offset, std::uint64_t length) const {
  // Only a hint: a failure changes nothing that a read would not report itself.
  if (handle_)
    ::posix_fadvise(handle_->fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                    POSIX_FADV_WILLNEED);
}

}  // namespace quillmoor
