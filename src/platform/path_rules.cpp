/*
 * Splits and joins path texts by scanning for separators, without querying the system. The parent
 * functions first measure a root that must survive, then cut the last component off the rest,
 * sharing one template for both flavours. The string_view results point into the caller's text,
 * which must outlive them.
 */
#include "platform/path_rules.h"

namespace quillmoor {
namespace {

bool is_any_separator(char c) { return c == '/' || c == '\\'; }
bool is_posix_separator(char c) { return c == '/'; }

bool is_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Length of the root: a drive ("C:"), or a UNC server ("\\server"), then any separators.
template <typename IsSeparator>
std::size_t root_length(std::string_view path, bool windows, IsSeparator is_separator) {
  std::size_t n = 0;
  if (windows && is_drive(path)) {
    n = 2;
  } else if (windows && path.size() > 2 && is_separator(path[0]) && is_separator(path[1]) &&
             !is_separator(path[2])) {
    // For "\\server\share" the scan stops at 8 and the separator loop below makes the root 9, so
    // the share counts as an ordinary component.
    n = 2;
    while (n < path.size() && !is_separator(path[n])) ++n;
  }
  while (n < path.size() && is_separator(path[n])) ++n;
  return n;
}

template <typename IsSeparator>
std::optional<std::string> parent_of(std::string_view path, bool windows, IsSeparator is_separator) {
  const std::size_t root = root_length(path, windows, is_separator);
  if (root == path.size()) return std::nullopt;
  // Each loop stops at the root: "a/b/" shrinks from 4 to 3, 2 and then 1, while "/a" stops at 1
  // and keeps its "/".
  std::size_t cut = path.size();
  // A trailing separator closes the last component ("a/b/" is b in a), like file_name reads it.
  while (cut > root && is_separator(path[cut - 1])) --cut;
  while (cut > root && !is_separator(path[cut - 1])) --cut;
  while (cut > root && is_separator(path[cut - 1])) --cut;
  return std::string(path.substr(0, cut));
}

}  // namespace

std::string_view last_component(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::optional<std::string_view> name_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // The last dot of ".." is at index 1, so the test for 0 would not catch it.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string_view> file_name(std::string_view path) {
  if (is_drive(path)) path.remove_prefix(2);
  while (!path.empty()) {
    while (!path.empty() && is_any_separator(path.back())) path.remove_suffix(1);
    const std::string_view name = last_component(path);
    if (name != ".") {
      if (name.empty() || name == "..") return std::nullopt;
      return name;
    }
    // Drops the "." and goes round again: "a/." becomes "a/", which then yields "a".
    path.remove_suffix(1);
  }
  return std::nullopt;
}

std::optional<std::string> windows_parent_folder(std::string_view path) {
  return parent_of(path, true, is_any_separator);
}

std::optional<std::string> posix_parent_folder(std::string_view path) {
  return parent_of(path, false, is_posix_separator);
}

std::string windows_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // "C:" and "a" give "C:a", relative to the drive's current folder; a backslash would make it
  // start at the drive's root.
  if (!folder.empty() && !is_any_separator(folder.back()) && !(folder.size() == 2 && is_drive(folder)))
    joined += '\\';
  joined += name;
  return joined;
}

std::string posix_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!folder.empty() && folder.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace quillmoor
