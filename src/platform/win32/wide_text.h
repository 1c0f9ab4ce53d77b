// UTF-8 / UTF-16 conversion for Win32 calls, and the text of a Win32 error code. Thread-safe.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quillmoor {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The system's message for `error` (as from GetLastError), without its line break.
std::string os_error_text(DWORD error);

}  // namespace quillmoor
