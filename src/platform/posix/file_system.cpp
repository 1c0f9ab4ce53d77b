/*
 * Operations on paths for callers that need an answer but no reason: failures come back as false
 * or none, without an error text. Each call that reaches the system first passes its path through
 * c_path(), so that a path with a NUL inside cannot act on the shorter name before it. Nothing is
 * held open between calls, so an answer may be out of date once the caller acts on it.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace quillmoor {
namespace {

// The NUL-terminated form of `path`; none when a NUL inside it would cut it short.
std::optional<std::string> c_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::filesystem::path os_path(std::string_view path) { return std::filesystem::path(path); }

bool entry_exists(std::string_view path) {
  const auto text = c_path(path);
  // Existence alone, with the rights stat() would use: the system fills in no metadata.
  return text && ::faccessat(AT_FDCWD, text->c_str(), F_OK, AT_EACCESS) == 0;
}

// Not the opposite of entry_exists(): when a folder may not be searched (EACCES), both are false.
// A link whose target is gone counts as missing, because stat() follows it.
bool entry_missing(std::string_view path) {
  const auto text = c_path(path);
  struct stat info;
  if (!text) return true;
  return ::stat(text->c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::optional<std::uint64_t> file_size(std::string_view path) {
  const auto text = c_path(path);
  struct stat info;
  if (!text || ::stat(text->c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool write_new_file(std::string_view path, std::string_view bytes) {
  const auto text = c_path(path);
  if (!text) return false;
  // O_EXCL fails when the name exists, even as a dangling link, so the unlink below is reached
  // only after this call has created the file.
  const int fd = ::open(text->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
  // Some file systems report a failed write only at close(), so its result counts too. The
  // descriptor is closed even when the write failed.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  ::unlink(text->c_str());
  return false;
}

bool rename_replacing(std::string_view from, std::string_view to) {
  const auto from_text = c_path(from);
  const auto to_text = c_path(to);
  return from_text && to_text && std::rename(from_text->c_str(), to_text->c_str()) == 0;
}

bool remove_file(std::string_view path) {
  const auto text = c_path(path);
  return text && ::unlink(text->c_str()) == 0;
}

}  // namespace quillmoor
