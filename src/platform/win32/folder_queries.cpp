/*
 * Answers queries about folders: whether a path exists or is a folder, what a folder holds, and
 * which folder is current. The first two share target_attributes, while a listing returns bare
 * names in UTF-8, without the folder and in the order the system gives them.
 */
#include "platform/folder_queries.h"

#include <windows.h>

#include "platform/path_rules.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor {
namespace {

// Attributes of what `path` names, links followed: opening the target (not the link itself)
// is what makes a broken link read as absent.
std::optional<DWORD> target_attributes(std::string_view path) {
  const std::optional<std::wstring> wide = win32_path(path);
  if (!wide) return std::nullopt;
  const HANDLE handle =
      CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return info.dwFileAttributes;
}

}  // namespace

bool exists_at(std::string_view path) { return target_attributes(path).has_value(); }

bool is_folder(std::string_view path) {
  const std::optional<DWORD> attributes = target_attributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<std::string>> list_folder(std::string_view folder) {
  // A caller that means the current folder passes ".", as remove_abandoned_replacements does.
  if (folder.empty()) return std::nullopt;
  const std::optional<std::wstring> pattern = win32_path(windows_join(folder, "*"));
  if (!pattern) return std::nullopt;
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW(pattern->c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  // An error ends the listing early; what was read so far still counts.
  do {
    const std::wstring_view name(entry.cFileName);
    // In a do-while loop, continue still evaluates the condition, so the listing moves on to the
    // next entry.
    if (name == L"." || name == L"..") continue;
    // A name that has no UTF-8 form is left out of the result.
    if (std::optional<std::string> text = utf8_from_utf16(name)) names.push_back(std::move(*text));
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return names;
}

std::optional<std::string> working_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return std::nullopt;
    // On success n leaves out the terminator; when the buffer is too short, n is the size needed
    // including it. A folder of 300 characters returns 301 for the first 260, then 300. The loop
    // also covers a folder that changes between two calls.
    if (n < buffer.size()) {
      buffer.resize(n);
      return utf8_from_utf16(buffer);
    }
    buffer.resize(n);
  }
}

}  // namespace quillmoor
