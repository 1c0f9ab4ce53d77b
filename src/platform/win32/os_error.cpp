/*
 * Turns a Win32 error code into a UTF-8 message that keeps the number even when the system has no
 * text.
 */
#include "platform/win32/os_error.h"

#include "platform/win32/utf16_path.h"

namespace quillmoor {

std::string os_error_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // On failure the buffer stays null and the length is zero, which gives an empty text.
  std::wstring text(buffer ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  const std::string message = utf8_from_utf16(text).value_or("");
  return (message.empty() ? "unknown error" : message) + " (os error " + std::to_string(error) +
         ")";
}

}  // namespace quillmoor
