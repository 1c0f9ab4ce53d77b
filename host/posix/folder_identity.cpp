/*
 * Uses the device and inode numbers as the identity; stat follows links, so a link gets its
 * target's.
 */
#include "folder_identity.h"

#include <sys/stat.h>

namespace quillmoor_host {

std::optional<FolderId> folder_identity(const std::filesystem::path& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace quillmoor_host
