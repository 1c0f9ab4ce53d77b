// Path rules as pure string functions, in both flavours on every platform so both are tested
// everywhere. Paths are used as received: nothing is trimmed, normalised or made absolute.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// The text after the last '/' or '\' (the whole path when it has neither).
std::string_view last_component(std::string_view path);

// The part of one file name after its last '.'. None for a name without a '.', a name whose only
// '.' is its first character, and ".."; empty for a name ending in '.'.
std::optional<std::string_view> name_extension(std::string_view name);

// The file name of a Windows path, '/' and '\' alike: trailing separators and a trailing "."
// component are skipped, a drive prefix is not part of it. None for an empty path, a bare root or
// drive, and a path ending in "..".
std::optional<std::string_view> file_name(std::string_view path);

// The folder holding a path's last component, keeping the root ("C:\a.m4b" -> "C:\",
// "a.m4b" -> "", "C:\a\b\" -> "C:\a"). None when the path has nothing below its root (empty,
// "C:\", "/").
std::optional<std::string> windows_parent_folder(std::string_view path);
std::optional<std::string> posix_parent_folder(std::string_view path);

// Joins a folder and a name with the flavour's separator, unless the folder is empty, already
// ends in a separator, or (Windows) is a bare drive such as "C:".
std::string windows_join(std::string_view folder, std::string_view name);
std::string posix_join(std::string_view folder, std::string_view name);

// The flavour of the platform this library was built for.
std::optional<std::string> parent_folder(std::string_view path);
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quillmoor
