#include "platform/executable.h"

#include <windows.h>

#include "platform/win32/utf16_path.h"

namespace quillmoor {

std::optional<std::string> host_executable_path() {
  // GetModuleFileNameW truncates silently when the buffer is short, so grow until it fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return utf8_from_utf16(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string executable_file_name(std::string_view base_name) {
  return std::string(base_name) + ".exe";
}

}  // namespace quillmoor
