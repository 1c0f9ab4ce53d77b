/*
 * Performs single operations on files named by UTF-8 paths. Each function first converts its path
 * with wide_path, then calls the system, and reports failure as false or an empty result without a
 * reason. The queries go through an opened handle, so they describe what a link leads to. No
 * handle outlives the call that opened it.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <string>

namespace quillmoor {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The UTF-16 form of `path`; none when a NUL inside it would cut it short or it is not UTF-8.
std::optional<std::wstring> wide_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  // MultiByteToWideChar fails on a length of zero, so without this an empty path would look like
  // invalid UTF-8.
  if (path.empty()) return std::wstring();
  const int size = static_cast<int>(path.size());
  // This call only measures. As the length is given, n counts no terminator: the six bytes of
  // "é.txt" give 5.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), n);
  return wide;
}

// A handle that follows links to what they name, opened only to query it.
HANDLE open_for_query(const std::wstring& path) {
  // Access 0 asks for metadata alone, and the backup flag is what lets a folder be opened, so
  // entry_exists also holds for folders.
  return CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A write that succeeds with zero bytes counts as failure, since the loop would otherwise
    // never end.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::filesystem::path os_path(std::string_view path) {
  auto wide = wide_path(path);
  return wide ? std::filesystem::path(std::move(*wide)) : std::filesystem::path();
}

bool entry_exists(std::string_view path) {
  const auto wide = wide_path(path);
  if (!wide || wide->empty()) return false;
  const HANDLE handle = open_for_query(*wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

std::optional<std::uint64_t> file_size(std::string_view path) {
  const auto wide = wide_path(path);
  if (!wide || wide->empty()) return std::nullopt;
  const HANDLE handle = open_for_query(*wide);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  const bool known = GetFileSizeEx(handle, &size);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool write_new_file(std::string_view path, std::string_view bytes) {
  const auto wide = wide_path(path);
  if (!wide || wide->empty()) return false;
  // CREATE_NEW fails when the name is taken, so an existing file is never overwritten, and the
  // deletion below can only concern a file this call created.
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = write_all(file, bytes);
  // The handle shares no deletion, so it has to be closed before DeleteFileW can work.
  const bool closed = CloseHandle(file) != 0;
  if (written && closed) return true;
  DeleteFileW(wide->c_str());
  return false;
}

bool rename_replacing(std::string_view from, std::string_view to) {
  const auto from_wide = wide_path(from);
  const auto to_wide = wide_path(to);
  // Without MOVEFILE_COPY_ALLOWED, a move of a file to another volume fails instead of turning
  // into a copy.
  return from_wide && to_wide &&
         MoveFileExW(from_wide->c_str(), to_wide->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool remove_file(std::string_view path) {
  const auto wide = wide_path(path);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

}  // namespace quillmoor
