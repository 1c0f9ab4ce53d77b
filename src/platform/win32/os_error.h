// The text of a Win32 error code, for failure messages. Thread-safe.
#pragma once

#include <windows.h>

#include <string>

namespace quillmoor {

// The system's message for `error` (as from GetLastError), without its line break, followed by
// "(os error N)".
std::string os_error_text(DWORD error);

}  // namespace quillmoor
