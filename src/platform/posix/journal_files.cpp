/*
 * Files held open, and mostly locked, through a save or a restore. An OpenFile owns one descriptor
 * through its Handle, and closing that descriptor also releases its flock. create_locked() makes a
 * new journal and open_locked() takes over one left behind; where flock works, both check after
 * locking that the name still leads to the locked file. remove() takes the name away before the
 * lock, which is what makes that check work. journal_path() follows a link first, so saves through
 * the link and through the file itself meet at the same journal.
 */
#include "platform/journal_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/path_rules.h"
#include "platform/posix/file_ops.h"
#include "platform/posix/os_error.h"
#include "platform/replacement_name.h"

namespace quillmoor::journal_files {
namespace {

constexpr int kCreateAttempts = 100;
// A live save holds its journal for a few writes and flushes: a wait this long outlasts any.
constexpr int kLockAttempts = 250;
// 250 attempts with 20 ms between them make about 5 seconds of waiting before open_locked() gives
// up.
constexpr std::chrono::milliseconds kLockPause{20};

bool is_regular(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Closes the descriptor exactly once, however often the OpenFile around it is moved. After a move
// or a successful remove() handle_ is null, and the methods that use the descriptor must not be
// called, since they do not check for it.
struct OpenFile::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

OpenFile::OpenFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here and not in the class, because destroying the unique_ptr needs the complete
// Handle.
OpenFile::OpenFile(OpenFile&&) noexcept = default;
OpenFile& OpenFile::operator=(OpenFile&&) noexcept = default;
OpenFile::~OpenFile() = default;

Outcome<OpenFile> OpenFile::open_for_update(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  handle->fd = posix::open_retrying(path, O_RDWR | O_NOCTTY);
  if (handle->fd < 0) return Outcome<OpenFile>::failure(posix::write_refusal_text(path, errno));
  return Outcome<OpenFile>::success(OpenFile(std::move(handle)));
}

// Gives the locked new file, or none when the name is already taken, which create_journal()
// answers by dealing with the journal found there. `like` supplies the permissions and the owner.
Outcome<std::optional<OpenFile>> OpenFile::create_locked(const std::string& path,
                                                         const OpenFile& like) {
  using Result = Outcome<std::optional<OpenFile>>;
  struct stat permissions;
  if (::fstat(like.handle_->fd, &permissions) != 0)
    return Result::failure("cannot look up the file: " + os_error_text(errno));
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    auto handle = std::make_unique<Handle>();
    // Only the read and write bits are copied, and the umask may clear more: a book with mode 0755
    // asks for 0644.
    handle->fd = posix::open_retrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                                      permissions.st_mode & 0666);
    if (handle->fd < 0 && errno == EEXIST) return Result::success(std::nullopt);
    if (handle->fd < 0) {
      return Result::failure("the folder cannot hold a new file: " + os_error_text(errno));
    }
    // The book's owner, who may have to restore from it, owns it too where we may give it away.
    if (::fchown(handle->fd, permissions.st_uid, permissions.st_gid) != 0) {
      // Best effort, as for a replacement file.
    }
    const Outcome<bool> kept = posix::lock_created(path, handle->fd);
    if (!kept.ok()) return Result::failure(kept.error());
    // On false the name was lost before the lock was taken. The handle closes that file as it
    // leaves scope, and the next turn creates the name afresh.
    if (kept.value()) return Result::success(OpenFile(std::move(handle)));
  }
  return Result::failure("no journal beside the file could be kept");
}

Outcome<std::optional<OpenFile>> OpenFile::open_locked(const std::string& path) {
  using Result = Outcome<std::optional<OpenFile>>;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // A failed open costs the system twice what a failed look does; any other answer than
    // "nothing there" leaves it to the open to tell.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return Result::success(std::nullopt);
    auto handle = std::make_unique<Handle>();
    // A link fails here with ELOOP and so counts as no journal. O_NONBLOCK lets a FIFO open at
    // once, to be turned down by is_regular().
    handle->fd = posix::open_retrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    // The name may have vanished since the lstat() above, so ENOENT is tested again.
    if (handle->fd < 0 && (errno == ENOENT || errno == ELOOP)) return Result::success(std::nullopt);
    if (handle->fd < 0) return Result::failure(os_error_text(errno));
    if (!is_regular(handle->fd)) return Result::success(std::nullopt);
    // LOCK_NB leaves the length of the wait to this loop and not to the holder of the lock.
    if (posix::lock_exclusive(handle->fd, LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK)
        return Result::success(OpenFile(std::move(handle)));  // no flock here
      // The next turn opens the name again, as the holder normally removes this file, and a lock
      // on it would then be worth nothing.
      std::this_thread::sleep_for(kLockPause);
      continue;
    }
    // Its owner removes the name before it lets go: a lock on a file without it is on nothing.
    const posix::Naming naming = posix::naming_of(path, handle->fd);
    // For Naming::other the loop goes round without a pause, and the next look finds either no
    // name or the file that has it now.
    if (naming == posix::Naming::same) return Result::success(OpenFile(std::move(handle)));
    if (naming == posix::Naming::unknown) return Result::failure(os_error_text(errno));
  }
  return Result::failure("another save of the file is under way");
}

Outcome<FileIdentity> OpenFile::identity() const {
  struct stat info;
  if (::fstat(handle_->fd, &info) != 0) return Outcome<FileIdentity>::failure(os_error_text(errno));
  return Outcome<FileIdentity>::success({static_cast<std::uint64_t>(info.st_dev),
                                         static_cast<std::uint64_t>(info.st_ino),
                                         static_cast<std::uint64_t>(info.st_size)});
}

Outcome<std::size_t> OpenFile::read_at(std::uint64_t offset, char* out, std::size_t length) const {
  return posix::read_at(handle_->fd, offset, out, length);
}

Status OpenFile::write_at(std::uint64_t offset, std::string_view bytes) {
  const auto at = static_cast<off_t>(offset);
  return posix::write_all(handle_->fd, bytes.data(), bytes.size(), &at);
}

Status OpenFile::flush() {
  // This covers the file's contents. The name of a new journal needs flush_folder_of() as well,
  // and overwrite_in_place() calls both before it touches the book.
  if (::fsync(handle_->fd) != 0) return posix::failure_from_errno();
  return Status::success();
}

Status OpenFile::remove(const std::string& path) {
  // A name already gone counts as removed. After any other failure the handle and its lock stay,
  // so overwrite_in_place() can still roll back under the lock.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return posix::failure_from_errno();
  handle_.reset();  // the lock goes with the descriptor, after the name
  return Status::success();
}

Outcome<std::string> journal_path(std::string_view path) {
  if (posix::has_nul(path))
    return Outcome<std::string>::failure("the path contains a NUL character");
  auto book = posix::resolve_link(std::string(path));
  if (!book.ok()) return book;
  return Outcome<std::string>::success(journal_path_of_file(book.value()));
}

// Follows no link, so `path` must be resolved already or known not to be one. For a last component
// "a.txt" the journal's name is ".a.txt.quillmoor-journal".
std::string journal_path_of_file(std::string_view path) {
  return posix_join(posix_parent_folder(path).value_or(""), journal_name(last_component(path)));
}

Status flush_folder_of(const std::string& path) { return posix::sync_folder(path); }

}  // namespace quillmoor::journal_files
