#include "platform/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_queries.h"
#include "platform/path_rules.h"
#include "platform/posix/os_error.h"
#include "platform/replacement_name.h"

namespace quillmoor {
namespace {

constexpr int kCreateAttempts = 100;

Status failure_from_errno() { return Status::failure(os_error_text(errno)); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Replacing a symbolic link by a regular file would leave the linked book unchanged, so the
// link is followed to the file it names.
Outcome<std::string> resolve_link(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Outcome<std::string>::failure(os_error_text(errno));
  if (!S_ISLNK(info.st_mode)) return Outcome<std::string>::success(path);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Outcome<std::string>::failure(os_error_text(errno));
  std::string result(resolved);
  ::free(resolved);
  return Outcome<std::string>::success(std::move(result));
}

Status write_all(int fd, const char* data, std::size_t length, const off_t* offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = offset ? ::pwrite(fd, data + done, length - done, *offset + done)
                             : ::write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure_from_errno();
    done += static_cast<std::size_t>(n);
  }
  return Status::success();
}

std::string folder_of(const std::string& file) {
  const std::string folder = posix_parent_folder(file).value_or(".");
  return folder.empty() ? "." : folder;
}

void sync_folder(const std::string& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd`.
bool names_file(const std::string& path, int fd) {
  struct stat named, open;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && same_file(named, open);
}

int lock_exclusive(int fd, int flags) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | flags);
  } while (result != 0 && errno == EINTR);
  return result;
}

// A new temporary file for `target`, open and locked. A clean-up in another process may find it
// in the moment between its creation and the lock and remove it, so the lock only counts once the
// name is seen to still name the locked file.
Outcome<int> create_locked(const std::string& target, std::string& temporary) {
  const std::string prefix = posix_join(posix_parent_folder(target).value_or(""),
                                        replacement_prefix(last_component(target)));
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporary = prefix + std::string(kReplacementTagLength, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Outcome<int>::failure(os_error_text(errno));
    // Where the file system has no flock, no clean-up can take the lock either, and none removes.
    if (lock_exclusive(fd, 0) != 0 || names_file(temporary, fd)) return Outcome<int>::success(fd);
    ::close(fd);
  }
  return Outcome<int>::failure("no temporary file beside the file could be kept");
}

}  // namespace

Status check_replaceable(std::string_view) { return Status::success(); }

void remove_abandoned_replacements(std::string_view target_text) {
  if (has_nul(target_text)) return;
  const auto target = resolve_link(std::string(target_text));
  if (!target.ok()) return;
  const std::string folder = folder_of(target.value());
  const std::string_view book = last_component(target.value());
  for (const std::string& name : list_folder(folder).value_or(std::vector<std::string>())) {
    if (!is_replacement_name(name, book)) continue;
    const std::string path = posix_join(folder, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    // A live save holds its lock until its file is renamed or removed; one we can take is stale.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lock_exclusive(fd, LOCK_NB) == 0 &&
        names_file(path, fd)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

struct ReplacementFile::Handle {
  int fd = -1;
  bool committed = false;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

Outcome<ReplacementFile> ReplacementFile::create(std::string_view target_text) {
  using Result = Outcome<ReplacementFile>;
  if (has_nul(target_text)) return Result::failure("the path contains a NUL character");
  auto target = resolve_link(std::string(target_text));
  if (!target.ok()) return Result::failure(target.error());
  struct stat info;
  if (::stat(target.value().c_str(), &info) != 0) return Result::failure(os_error_text(errno));
  // A file we may not write stays as it is, although the folder would let us replace it.
  if (::access(target.value().c_str(), W_OK) != 0) return Result::failure(os_error_text(errno));

  std::string temporary;
  const auto fd = create_locked(target.value(), temporary);
  if (!fd.ok()) return Result::failure(fd.error());
  auto handle = std::make_unique<Handle>();
  handle->fd = fd.value();
  ReplacementFile file(std::move(handle), std::move(target.value()), std::move(temporary));
  // The new version keeps the old one's permissions and, where we may, its owner.
  if (::fchmod(file.handle_->fd, info.st_mode & 07777) != 0)
    return Result::failure(os_error_text(errno));
  if (::fchown(file.handle_->fd, info.st_uid, info.st_gid) != 0) {
    // Only the owner's group may differ for a user who is not root; keeping it is best effort.
  }
  return Result::success(std::move(file));
}

ReplacementFile::ReplacementFile(std::unique_ptr<Handle> handle, std::string target,
                                 std::string temporary)
    : handle_(std::move(handle)),
      target_(std::move(target)),
      temporary_path_(std::move(temporary)) {}
ReplacementFile::ReplacementFile(ReplacementFile&&) noexcept = default;
ReplacementFile& ReplacementFile::operator=(ReplacementFile&&) noexcept = default;

ReplacementFile::~ReplacementFile() {
  if (!handle_ || handle_->committed) return;
  ::unlink(temporary_path_.c_str());  // before the lock goes with the descriptor
}

Status ReplacementFile::write(const char* data, std::size_t length) {
  if (handle_->fd < 0) return Status::failure(os_error_text(EBADF));
  return write_all(handle_->fd, data, length, nullptr);
}

Status ReplacementFile::finish() {
  if (handle_->fd < 0) return Status::failure(os_error_text(EBADF));
  if (::fsync(handle_->fd) != 0) return failure_from_errno();
  return Status::success();
}

Status ReplacementFile::commit() {
  if (::rename(temporary_path_.c_str(), target_.c_str()) != 0) return failure_from_errno();
  handle_->committed = true;
  ::close(handle_->fd);  // the lock has done its work: the file bears the book's name now
  handle_->fd = -1;
  sync_folder(target_);
  return Status::success();
}

Status overwrite_in_place(std::string_view path_text, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes) {
  if (has_nul(path_text)) return Status::failure("the path contains a NUL character");
  const std::string path(path_text);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_from_errno();
  struct stat info;
  Status status = Status::success();
  if (::fstat(fd, &info) != 0) {
    status = failure_from_errno();
  } else if (static_cast<std::uint64_t>(info.st_size) != expected_size) {
    status = Status::failure("the file changed while it was being edited");
  }
  for (const Overwrite& change : changes) {
    if (!status.ok()) break;
    const off_t offset = static_cast<off_t>(change.offset);
    status = write_all(fd, change.bytes.data(), change.bytes.size(), &offset);
  }
  if (status.ok() && ::fsync(fd) != 0) status = failure_from_errno();
  if (::close(fd) != 0 && status.ok()) status = failure_from_errno();
  return status;
}

}  // namespace quillmoor
