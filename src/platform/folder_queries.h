// Read-only questions about the file system by UTF-8 path text, for finding tools on disk. Every
// answer follows symbolic links, and every error reads as "no": nothing throws or fails loudly.
// Paths are used as given (relative ones from the working directory); on Windows they go to the
// system as UTF-16 and may be longer than 260 characters. An empty path or one holding a NUL
// character names nothing. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// True when the system reports metadata for `path`: a file, a folder or anything else.
bool exists_at(std::string_view path);

// True when `path` is a folder.
bool is_folder(std::string_view path);

// The names in `folder` in the order the system lists them, without "." and "..". Names that
// are not exactly representable as UTF-8 text, and entries that cannot be read, are left out.
// None when the folder cannot be listed.
std::optional<std::vector<std::string>> list_folder(std::string_view folder);

// The process's current working directory; none when it cannot be obtained as UTF-8 text.
std::optional<std::string> working_folder();

}  // namespace quillmoor
