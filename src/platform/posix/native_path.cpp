/*
 * Binds the platform-neutral parent and join functions to the POSIX rules, where backslash is
 * ordinary.
 */
#include "platform/path_rules.h"

namespace quillmoor {

std::optional<std::string> parent_folder(std::string_view path) { return posix_parent_folder(path); }

std::string join_path(std::string_view folder, std::string_view name) {
  return posix_join(folder, name);
}

}  // namespace quillmoor
