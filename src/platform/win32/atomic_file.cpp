#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>

#include "platform/path_rules.h"
#include "platform/win32/wide_text.h"

namespace quillmoor {
namespace {

// The original's name in the temporary one, cut so the whole stays within MAX_PATH components.
constexpr std::size_t kMaxNameBytes = 200;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status last_error() { return Status::failure(os_error_text(GetLastError())); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Status write_all(HANDLE file, const char* data, std::size_t length, const std::uint64_t* offset) {
  std::size_t done = 0;
  while (done < length) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
    OVERLAPPED at{};
    if (offset) {
      const std::uint64_t position = *offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    DWORD written = 0;
    if (!WriteFile(file, data + done, chunk, &written, offset ? &at : nullptr)) return last_error();
    done += written;
  }
  return Status::success();
}

}  // namespace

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
  const DWORD attributes = GetFileAttributesW(to_wide(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Result::failure(os_error_text(GetLastError()));
  // A read-only file stays as it is, although the folder would let us replace it.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    return Result::failure(os_error_text(ERROR_ACCESS_DENIED));
  static std::atomic<unsigned> counter{0};
  const std::string folder = windows_parent_folder(target).value_or("");
  const std::string name(last_component(target).substr(0, kMaxNameBytes));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary =
        windows_join(folder, "." + name + ".quillmoor-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(counter++) + ".tmp");
    auto handle = std::make_unique<Handle>();
    handle->file = CreateFileW(to_wide(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file != INVALID_HANDLE_VALUE) {
      return Result::success(ReplacementFile(std::move(handle), std::string(target), temporary));
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return Result::failure(os_error_text(GetLastError()));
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
  DeleteFileW(to_wide(temporary_path_).c_str());
}

Status ReplacementFile::write(const char* data, std::size_t length) {
  if (handle_->file == INVALID_HANDLE_VALUE)
    return Status::failure(os_error_text(ERROR_INVALID_HANDLE));
  return write_all(handle_->file, data, length, nullptr);
}

Status ReplacementFile::finish() {
  if (handle_->file == INVALID_HANDLE_VALUE)
    return Status::failure(os_error_text(ERROR_INVALID_HANDLE));
  const HANDLE file = handle_->file;
  handle_->file = INVALID_HANDLE_VALUE;
  if (!FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return Status::failure(os_error_text(error));
  }
  if (!CloseHandle(file)) return last_error();
  return Status::success();
}

Status ReplacementFile::commit() {
  const std::wstring target = to_wide(target_);
  const std::wstring temporary = to_wide(temporary_path_);
  // ReplaceFileW keeps the original's attributes, security and creation time; where it cannot
  // work (some file systems), a write-through move replaces the file just as atomically.
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                    nullptr, nullptr) &&
      !MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  handle_->committed = true;
  return Status::success();
}

Status overwrite_in_place(std::string_view path, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes) {
  if (has_nul(path)) return Status::failure("the path contains a NUL character");
  const HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  Status status = Status::success();
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    status = last_error();
  } else if (static_cast<std::uint64_t>(size.QuadPart) != expected_size) {
    status = Status::failure("the file changed while it was being edited");
  }
  for (const Overwrite& change : changes) {
    if (!status.ok()) break;
    status = write_all(file, change.bytes.data(), change.bytes.size(), &change.offset);
  }
  if (status.ok() && !FlushFileBuffers(file)) status = last_error();
  CloseHandle(file);
  return status;
}

}  // namespace quillmoor
