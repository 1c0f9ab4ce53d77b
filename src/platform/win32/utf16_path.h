// UTF-8 <-> UTF-16 for Win32 calls, exact in both directions, and file paths in the form
// Win32 takes beyond 260 characters. Pure apart from reading the working directory; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// None for text that is not valid UTF-8 or holds a NUL character.
std::optional<std::wstring> utf16_from_utf8(std::string_view utf8);

// None for UTF-16 with an unpaired surrogate, which UTF-8 cannot express.
std::optional<std::string> utf8_from_utf16(std::wstring_view utf16);

// A path for Win32 file and process calls: the UTF-16 text unchanged while its full form is
// short, the full form with the "\\?\" prefix (or "\\?\UNC\") once it is long. None for text
// that is not valid UTF-8, that holds a NUL character, or that is empty.
std::optional<std::wstring> win32_path(std::string_view utf8);

// win32_path, or the empty path (which every Win32 call refuses) for text it cannot convert.
std::wstring win32_path_or_empty(std::string_view utf8);

}  // namespace quillmoor
