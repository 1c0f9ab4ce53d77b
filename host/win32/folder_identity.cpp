/*
 * Identifies a folder by its volume serial number and file index, so different paths that reach
 * the same folder, through a link for instance, give the same pair. A folder that cannot be opened
 * or queried gives none.
 */
#include "folder_identity.h"

#include <windows.h>

namespace quillmoor_host {

std::optional<FolderId> folder_identity(const std::filesystem::path& folder) {
  // Backup semantics open a folder; without FILE_FLAG_OPEN_REPARSE_POINT links are followed.
  HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  // The index comes in two 32-bit halves; high 1 and low 2 make 0x100000002.
  return FolderId{info.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace quillmoor_host
