#include "platform/journal_files.h"

#include "platform/path_rules.h"
#include "platform/replacement_name.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/os_error.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor::journal_files {
namespace {

// A live save holds its journal for a few writes and flushes: a wait this long outlasts any.
constexpr int kLockAttempts = 250;
constexpr DWORD kLockPauseMs = 20;

// The journal's lock: a handle that lets others read it but neither write nor remove it, so that
// another save's open with DELETE access fails while it lives.
constexpr DWORD kJournalShare = FILE_SHARE_READ;

}  // namespace

struct OpenFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

OpenFile::OpenFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OpenFile::OpenFile(OpenFile&&) noexcept = default;
OpenFile& OpenFile::operator=(OpenFile&&) noexcept = default;
OpenFile::~OpenFile() = default;

Outcome<OpenFile> OpenFile::open_for_update(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  handle->file =
      CreateFileW(win32_path_or_empty(path).c_str(), GENERIC_READ | GENERIC_WRITE, win32::kShareAll,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) {
    return Outcome<OpenFile>::failure(win32::write_refusal_text(path, GetLastError()));
  }
  return Outcome<OpenFile>::success(OpenFile(std::move(handle)));
}

// The journal inherits its folder's access rules, as every new file there does.
Outcome<std::optional<OpenFile>> OpenFile::create_locked(const std::string& path, const OpenFile&) {
  using Result = Outcome<std::optional<OpenFile>>;
  const std::wstring wide = win32_path_or_empty(path);
  auto handle = std::make_unique<Handle>();
  handle->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kJournalShare,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle->file != INVALID_HANDLE_VALUE) return Result::success(OpenFile(std::move(handle)));
  const DWORD error = GetLastError();
  // A journal being removed refuses access until its last handle closes.
  if (error == ERROR_FILE_EXISTS || (error == ERROR_ACCESS_DENIED &&
                                     GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)) {
    return Result::success(std::nullopt);
  }
  return Result::failure("the folder cannot hold a new file: " + os_error_text(error));
}

Outcome<std::optional<OpenFile>> OpenFile::open_locked(const std::string& path) {
  using Result = Outcome<std::optional<OpenFile>>;
  const std::wstring wide = win32_path_or_empty(path);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return Result::success(std::nullopt);
      return Result::failure(os_error_text(error));
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      return Result::success(std::nullopt);
    auto handle = std::make_unique<Handle>();
    handle->file = CreateFileW(wide.c_str(), GENERIC_READ | DELETE, kJournalShare, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file != INVALID_HANDLE_VALUE) return Result::success(OpenFile(std::move(handle)));
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Result::success(std::nullopt);
    // Held by a live save, or being removed by one that just ended.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
      return Result::failure(os_error_text(error));
    Sleep(kLockPauseMs);
  }
  return Result::failure("another save of the file is under way");
}

Outcome<FileIdentity> OpenFile::identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_->file, &info)) {
    return Outcome<FileIdentity>::failure(os_error_text(GetLastError()));
  }
  return Outcome<FileIdentity>::success(
      {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
       std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow});
}

Outcome<std::size_t> OpenFile::read_at(std::uint64_t offset, char* out, std::size_t length) const {
  return win32::read_at(handle_->file, offset, out, length);
}

Status OpenFile::write_at(std::uint64_t offset, std::string_view bytes) {
  return win32::write_all(handle_->file, bytes.data(), bytes.size(), &offset);
}

Status OpenFile::flush() {
  if (!FlushFileBuffers(handle_->file)) return win32::last_error();
  return Status::success();
}

// The name goes when the handle closes; until then no other handle opens it, and none that
// could is left.
Status OpenFile::remove(const std::string&) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(handle_->file, FileDispositionInfo, &disposition,
                                  sizeof(disposition))) {
    return win32::last_error();
  }
  handle_.reset();
  return Status::success();
}

Outcome<std::string> journal_path(std::string_view path) {
  if (win32::has_nul(path))
    return Outcome<std::string>::failure("the path contains a NUL character");
  return Outcome<std::string>::success(journal_path_of_file(path));
}

std::string journal_path_of_file(std::string_view path) {
  return windows_join(windows_parent_folder(path).value_or(""), journal_name(last_component(path)));
}

Status flush_folder_of(const std::string&) { return Status::success(); }

}  // namespace quillmoor::journal_files
