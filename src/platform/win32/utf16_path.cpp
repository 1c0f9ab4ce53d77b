/*
 * Conversion here is strict: malformed text gives no result instead of replacement characters.
 * win32_path converts first, then has Windows work out the absolute form, and its length and kind
 * decide whether a prefix is added. A failed conversion travels up as nullopt until
 * win32_path_or_empty flattens it to an empty string.
 */
#include "platform/win32/utf16_path.h"

#include <windows.h>

namespace quillmoor {
namespace {

// Paths from this length on pass the limit of some calls (CreateDirectoryW keeps 12 characters
// for an 8.3 name), so they get the extended-length form.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::wstring> full_path(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::nullopt;
    // On success the call returns the length without the NUL, but for a short buffer the size
    // needed with it. A 300-character result first gives 301, then 300 in the resized buffer. The
    // loop measures again in case the working directory changes in between.
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

std::optional<std::wstring> utf16_from_utf8(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  // MultiByteToWideChar treats a zero size as an error, so empty text has to be answered before
  // the call.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring utf16(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16.data(), n);
  return utf16;
}

std::optional<std::string> utf8_from_utf16(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

std::optional<std::wstring> win32_path(std::string_view utf8) {
  std::optional<std::wstring> path = utf16_from_utf8(utf8);
  if (!path || path->empty()) return std::nullopt;
  if (starts_with(*path, L"\\\\?\\") || starts_with(*path, L"\\\\.\\")) return path;
  const std::optional<std::wstring> full = full_path(*path);
  // The limit is 260 - 12 = 248, measured on the full form, since a short relative path can still
  // resolve to a long one.
  if (!full || full->size() < kShortPathLimit) return path;
  // The prefix turns off Win32's own path parsing, so it goes on the resolved form, never on the
  // relative text. \\server\share becomes \\?\UNC\server\share, its two leading backslashes
  // dropped.
  if (starts_with(*full, L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

std::wstring win32_path_or_empty(std::string_view utf8) {
  return win32_path(utf8).value_or(std::wstring());
}

}  // namespace quillmoor
