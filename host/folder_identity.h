// Which folder a path leads to, links followed: two paths that reach the same folder (through a
// symbolic link, a junction or a bind mount) have the same identity.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillmoor_host {

struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FolderId&) const = default;
};

// None when the folder cannot be queried.
std::optional<FolderId> folder_identity(const std::filesystem::path& folder);

}  // namespace quillmoor_host
