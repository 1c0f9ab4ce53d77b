#include "platform/atomic_file.h"

#include <atomic>
#include <memory>

#include "platform/folder_queries.h"
#include "platform/path_rules.h"
#include "platform/replacement_name.h"
#include "platform/win32/access_rules.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/os_error.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor {
namespace {

constexpr int kCreateAttempts = 100;
constexpr int kRenameAttempts = 5;

using win32::has_nul;
using win32::kShareAll;
using win32::last_error;

// What the new version takes over from the old one besides its content; the rest (size, times of
// access) belongs to the new content. Read-only files are never replaced.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Six letters or digits that differ between the temporary files of one book (CREATE_NEW settles
// the rare repeat).
std::string unique_tag() {
  static std::atomic<std::uint64_t> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::uint64_t x = (std::uint64_t{GetCurrentProcessId()} << 32) ^ counter++ ^
                    static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string tag;
  for (std::size_t i = 0; i < kReplacementTagLength; ++i, x /= 62) tag += kDigits[x % 62];
  return tag;
}

// Gives `temporary` the original's attributes, creation time and access rules (its DACL, with
// the original's choice of inheriting its folder's rules), as the replaced file had them.
Status carry_identity(const std::wstring& target, HANDLE temporary) {
  const HANDLE original = CreateFileW(target.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (original == INVALID_HANDLE_VALUE) return last_error();
  const std::unique_ptr<void, decltype(&CloseHandle)> closing(original, &CloseHandle);
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(original, FileBasicInfo, &basic, sizeof(basic))) {
    return last_error();
  }
  FILE_BASIC_INFO carried{};  // zero times stay as they are
  carried.CreationTime = basic.CreationTime;
  carried.FileAttributes = basic.FileAttributes & kCarriedAttributes;
  if (carried.FileAttributes == 0) carried.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(temporary, FileBasicInfo, &carried, sizeof(carried))) {
    return last_error();
  }
  return copy_access_rules(original, temporary);
}

constexpr char kHeldOpen[] = "the file is open in another program";

// Whether a handle of another program keeps `target` from being opened for deletion with
// `share`: with kShareAll only one that shares no deletion does, with 0 any does.
bool held_open(const std::wstring& target, DWORD share) {
  const HANDLE probe =
      CreateFileW(target.c_str(), DELETE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

}  // namespace

// Saying that another program holds the file helps the user more than "access denied".
Status check_replaceable(std::string_view target) {
  if (held_open(win32_path_or_empty(target), kShareAll)) return Status::failure(kHeldOpen);
  return Status::success();
}

void remove_abandoned_replacements(std::string_view target) {
  if (has_nul(target)) return;
  const std::string folder = windows_parent_folder(target).value_or("");
  const std::string_view book = last_component(target);
  for (const std::string& name :
       list_folder(folder.empty() ? "." : folder).value_or(std::vector<std::string>())) {
    if (!is_replacement_name(name, book)) continue;
    const std::wstring path = win32_path_or_empty(windows_join(folder, name));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      continue;
    }
    // A live save's handle shares no deletion, so this fails for it and removes only leftovers.
    DeleteFileW(path.c_str());
  }
}

struct ReplacementFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool committed = false;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

Outcome<ReplacementFile> ReplacementFile::create(std::string_view target) {
  using Result = Outcome<ReplacementFile>;
  if (has_nul(target)) return Result::failure("the path contains a NUL character");
  const DWORD attributes = GetFileAttributesW(win32_path_or_empty(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Result::failure(os_error_text(GetLastError()));
  // A read-only file stays as it is, although the folder would let us replace it.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    return Result::failure(win32::write_refusal_text(target, ERROR_ACCESS_DENIED));
  const std::string prefix = windows_join(windows_parent_folder(target).value_or(""),
                                          replacement_prefix(last_component(target)));
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string temporary = prefix + unique_tag();
    auto handle = std::make_unique<Handle>();
    // Sharing reading (the save reads it back) but not deletion: the lock of a live save.
    handle->file = CreateFileW(win32_path_or_empty(temporary).c_str(),
                               GENERIC_WRITE | READ_CONTROL | WRITE_DAC, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file != INVALID_HANDLE_VALUE) {
      return Result::success(ReplacementFile(std::move(handle), std::string(target), temporary));
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return Result::failure("the folder cannot hold a new file: " + os_error_text(GetLastError()));
    }
  }
  return Result::failure("no free temporary file name beside the file");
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
  handle_.reset();
  DeleteFileW(win32_path_or_empty(temporary_path_).c_str());
}

Status ReplacementFile::write(const char* data, std::size_t length) {
  if (handle_->file == INVALID_HANDLE_VALUE)
    return Status::failure(os_error_text(ERROR_INVALID_HANDLE));
  return win32::write_all(handle_->file, data, length, nullptr);
}

Status ReplacementFile::finish() {
  if (handle_->file == INVALID_HANDLE_VALUE)
    return Status::failure(os_error_text(ERROR_INVALID_HANDLE));
  if (!FlushFileBuffers(handle_->file)) return last_error();
  return Status::success();
}

// ReplaceFileW is no single step: its ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the book under
// another name. One rename is, so the book's identity is carried over by hand before it.
Status ReplacementFile::commit() {
  if (handle_->file == INVALID_HANDLE_VALUE)
    return Status::failure(os_error_text(ERROR_INVALID_HANDLE));
  const std::wstring target = win32_path_or_empty(target_);
  const std::wstring temporary = win32_path_or_empty(temporary_path_);
  const Status carried = carry_identity(target, handle_->file);
  if (!carried.ok())
    return Status::failure("cannot carry the file's attributes over: " + carried.error());
  // Our own handle would keep the rename from happening, as it keeps others from deleting.
  CloseHandle(handle_->file);
  handle_->file = INVALID_HANDLE_VALUE;
  // Even a handle that shares deletion keeps a file from being replaced; ours are all closed. A
  // handle gone by the time we look belonged to a passing reader (another save, an indexer), so
  // the rename is tried again a little later.
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      handle_->committed = true;
      return Status::success();
    }
    const Status failed = last_error();
    if (held_open(target, 0)) return Status::failure(kHeldOpen);
    if (attempt == kRenameAttempts) {
      return Status::failure("cannot put the new version in the file's place: " + failed.error());
    }
    Sleep(20 * attempt);
  }
}

}  // namespace quillmoor
