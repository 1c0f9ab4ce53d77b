#include "platform/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_queries.h"
#include "platform/path_rules.h"
#include "platform/posix/file_ops.h"
#include "platform/posix/os_error.h"
#include "platform/replacement_name.h"

namespace quillmoor {
namespace {

using posix::failure_from_errno;
using posix::has_nul;
using posix::lock_exclusive;
using posix::names_file;

constexpr int kCreateAttempts = 100;

// A new temporary file for `target`, open and locked. A clean-up in another process may find it
// in the moment between its creation and the lock and remove it, so the lock only counts once the
// name is seen to still name the locked file. A file that cannot be told apart from another is
// removed again: nothing this makes stays behind when it fails.
Outcome<int> create_locked(const std::string& target, std::string& temporary) {
  const std::string prefix = posix_join(posix_parent_folder(target).value_or(""),
                                        replacement_prefix(last_component(target)));
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporary = prefix + std::string(kReplacementTagLength, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
      return Outcome<int>::failure("the folder cannot hold a new file: " + os_error_text(errno));
    }
    const Outcome<bool> kept = posix::lock_created(temporary, fd);
    if (kept.ok() && kept.value()) return Outcome<int>::success(fd);
    ::close(fd);
    if (!kept.ok()) return Outcome<int>::failure(kept.error());
  }
  return Outcome<int>::failure("no temporary file beside the file could be kept");
}

}  // namespace

Status check_replaceable(std::string_view) { return Status::success(); }

void remove_abandoned_replacements(std::string_view target_text) {
  if (has_nul(target_text)) return;
  const auto target = posix::resolve_link(std::string(target_text));
  if (!target.ok()) return;
  const std::string folder = posix::folder_of(target.value());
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
  auto target = posix::resolve_link(std::string(target_text));
  if (!target.ok()) return Result::failure("cannot look up the file: " + target.error());
  struct stat info;
  if (::stat(target.value().c_str(), &info) != 0)
    return Result::failure("cannot look up the file: " + os_error_text(errno));
  // A file we may not write stays as it is, although the folder would let us replace it.
  if (::access(target.value().c_str(), W_OK) != 0)
    return Result::failure(posix::write_refusal_text(target.value(), errno));

  std::string temporary;
  const auto fd = create_locked(target.value(), temporary);
  if (!fd.ok()) return Result::failure(fd.error());
  auto handle = std::make_unique<Handle>();
  handle->fd = fd.value();
  ReplacementFile file(std::move(handle), std::move(target.value()), std::move(temporary));
  // The new version keeps the old one's permissions and, where we may, its owner.
  if (::fchmod(file.handle_->fd, info.st_mode & 07777) != 0) {
    return Result::failure("cannot give the new file the old one's permissions: " +
                           os_error_text(errno));
  }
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
  return posix::write_all(handle_->fd, data, length, nullptr);
}

Status ReplacementFile::finish() {
  if (handle_->fd < 0) return Status::failure(os_error_text(EBADF));
  if (::fsync(handle_->fd) != 0) return failure_from_errno();
  return Status::success();
}

Status ReplacementFile::commit() {
  if (::rename(temporary_path_.c_str(), target_.c_str()) != 0) {
    return Status::failure("cannot put the new version in the file's place: " +
                           os_error_text(errno));
  }
  handle_->committed = true;
  ::close(handle_->fd);  // the lock has done its work: the file bears the book's name now
  handle_->fd = -1;
  // The new version is in place whatever this says: a power loss before the folder reaches the
  // disk may bring the old one back, never a mix of the two.
  static_cast<void>(posix::sync_folder(target_));
  return Status::success();
}

}  // namespace quillmoor
