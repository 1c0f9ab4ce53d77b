// File-system operations on UTF-8 path texts, as small as the callers need. On Windows every path
// goes to the system as UTF-16. A path holding a NUL character names nothing. All functions are
// safe from any thread; what they do to one path is not coordinated between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmoor {

// The path in the form the standard library and third-party file APIs take (wide on Windows).
std::filesystem::path os_path(std::string_view path);

// True when anything (file, folder, ...) can be queried at `path`, links followed.
bool entry_exists(std::string_view path);

// True when the system says that nothing is at `path` (links followed); false also where it
// cannot tell (a failing disk, a folder it may not look into), which is no proof of absence.
bool entry_missing(std::string_view path);

// The size of what `path` names, links followed; none when it cannot be queried.
std::optional<std::uint64_t> file_size(std::string_view path);

// Creates `path`, which must not exist yet, and writes `bytes` into it. On any failure nothing is
// left at `path`.
bool write_new_file(std::string_view path, std::string_view bytes);

// Moves `from` to `to` in one step, replacing a file at `to`.
bool rename_replacing(std::string_view from, std::string_view to);

bool remove_file(std::string_view path);

}  // namespace quillmoor
