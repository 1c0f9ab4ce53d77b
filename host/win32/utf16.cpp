/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call only measures, the second fills
 * a string of exactly that size. Lengths are passed explicitly, so no terminator is counted in the
 * result.
 */
#include "utf16.h"

#include <windows.h>

namespace quillmoor_host {

std::wstring to_utf16(const std::string& text) {
  // The Win32 call rejects a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace quillmoor_host
