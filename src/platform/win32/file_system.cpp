/*
 * One-call operations on paths that keep no handle open afterwards. Each first converts its UTF-8
 * path with win32_path, and a path that cannot be converted ends the call before the system is
 * asked. Failures come back as false, nullopt or an empty path without a reason, except that
 * entry_missing answers true for such a path.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "platform/win32/file_ops.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor {
namespace {

using win32::kShareAll;

// A handle that follows links to what they name, opened only to query it.
HANDLE open_for_query(const std::wstring& path) {
  // Asking for no access rights lets the query work on files that others hold open without
  // sharing. The backup flag is what allows a folder to be opened, so folders count as entries.
  return CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A successful write of zero bytes would leave `bytes` unchanged and loop forever, so it
    // counts as a failure.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::filesystem::path os_path(std::string_view path) {
  auto wide = win32_path(path);
  return wide ? std::filesystem::path(std::move(*wide)) : std::filesystem::path();
}

bool entry_exists(std::string_view path) {
  const auto wide = win32_path(path);
  if (!wide || wide->empty()) return false;
  const HANDLE handle = open_for_query(*wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

// Not the opposite of entry_exists: when the open fails for another reason, such as denied access,
// both return false, so a caller can tell "surely absent" from "unknown". A link whose target is
// gone counts as missing, since the open follows it.
bool entry_missing(std::string_view path) {
  const auto wide = win32_path(path);
  if (!wide || wide->empty()) return true;
  const HANDLE handle = open_for_query(*wide);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

std::optional<std::uint64_t> file_size(std::string_view path) {
  const auto wide = win32_path(path);
  if (!wide || wide->empty()) return std::nullopt;
  const HANDLE handle = open_for_query(*wide);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  const bool known = GetFileSizeEx(handle, &size);
  // Closed before the result is tested, so that both returns below leave no handle behind.
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool write_new_file(std::string_view path, std::string_view bytes) {
  const auto wide = win32_path(path);
  if (!wide || wide->empty()) return false;
  // CREATE_NEW fails if the name is taken, so an existing file is never overwritten, and the
  // deletion below can only concern a file this call made.
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = write_all(file, bytes);
  // Closing must come before the deletion: this handle shares nothing, so DeleteFileW would fail
  // while it is open.
  const bool closed = CloseHandle(file) != 0;
  if (written && closed) return true;
  DeleteFileW(wide->c_str());
  return false;
}

bool rename_replacing(std::string_view from, std::string_view to) {
  const auto from_wide = win32_path(from);
  const auto to_wide = win32_path(to);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  return from_wide && to_wide &&
         MoveFileExW(from_wide->c_str(), to_wide->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Fails for folders and read-only files; for a symbolic link it removes the link, not its target.
bool remove_file(std::string_view path) {
  const auto wide = win32_path(path);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

}  // namespace quillmoor
