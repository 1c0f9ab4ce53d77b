// The Win32 calls that the readers and savers of platform/ share (file_access.cpp, atomic_file.cpp,
// journal_files.cpp): reads and whole writes at an offset, the last error as a failure, and the
// words for a file the system will not let us write. Internal to src/platform/win32.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillmoor::win32 {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status last_error();

bool has_nul(std::string_view path);

// Up to `length` bytes at `offset`; fewer only at the end of the file.
Outcome<std::size_t> read_at(HANDLE file, std::uint64_t offset, char* buffer, std::size_t length);

// Writes all of `data`, at `*offset` when one is given, else at the file's position.
Status write_all(HANDLE file, const char* data, std::size_t length, const std::uint64_t* offset);

// Why `path` may not be written, from the error of an attempt: read-only (its attribute), or open
// in another program that shares no writing; with the system's text.
std::string write_refusal_text(std::string_view path, DWORD error);

}  // namespace quillmoor::win32
