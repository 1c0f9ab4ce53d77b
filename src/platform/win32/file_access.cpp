/*
 * Reads a disk file at absolute offsets through one handle that is opened once and held until
 * close, a move or destruction. Opening records the size next to the handle, and later reads pass
 * the handle to win32::read_at, which names its own offset each time, so reads may come in any
 * order. The two hints at the end do nothing here.
 */
#include "platform/file_access.h"

#include <string>

#include "platform/win32/file_ops.h"
#include "platform/win32/os_error.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor {

namespace {

using win32::has_nul;
using win32::kShareAll;

}  // namespace

struct ReadOnlyFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

Outcome<ReadOnlyFile> ReadOnlyFile::open(std::string_view path, LastLink) {
  if (has_nul(path)) return Outcome<ReadOnlyFile>::failure("the path contains a NUL character");
  auto handle = std::make_unique<Handle>();
  // Sharing everything lets other programs write, rename or delete the file meanwhile, so the size
  // taken below is a snapshot, not a promise.
  handle->file = CreateFileW(win32_path_or_empty(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) {
    return Outcome<ReadOnlyFile>::failure(os_error_text(GetLastError()));
  }
  // CreateFileW also opens devices and pipes by name, which have no fixed size or offsets. Each
  // failure return from here on closes the handle through the unique_ptr.
  if (GetFileType(handle->file) != FILE_TYPE_DISK) {
    return Outcome<ReadOnlyFile>::failure("not a regular file");
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle->file, &size)) {
    return Outcome<ReadOnlyFile>::failure(os_error_text(GetLastError()));
  }
  return Outcome<ReadOnlyFile>::success(
      ReadOnlyFile(std::move(handle), static_cast<std::uint64_t>(size.QuadPart)));
}

ReadOnlyFile::ReadOnlyFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile::~ReadOnlyFile() = default;

// Frees the handle at once instead of at destruction; a second call finds null and does nothing.
// The recorded size stays.
void ReadOnlyFile::close() { handle_.reset(); }

Outcome<std::size_t> ReadOnlyFile::read_at(std::uint64_t offset, char* buffer,
                                           std::size_t length) const {
  // Null after close() or after being moved from; without this test the next line would
  // dereference it.
  if (!handle_) return Outcome<std::size_t>::failure(os_error_text(ERROR_INVALID_HANDLE));
  return win32::read_at(handle_->file, offset, buffer, length);
}

// Windows takes no such hint for a range of a handle; its cache manager reads ahead on its own.
void ReadOnlyFile::prefetch(std::uint64_t, std::uint64_t) const {}

// Nor a read sure not to wait for the disk: the first read is a read like any other.
std::size_t ReadOnlyFile::read_in_memory_at(std::uint64_t, char*, std::size_t) const { return 0; }

}  // namespace quillmoor
