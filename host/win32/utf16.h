// UTF-8 and UTF-16 conversion for the host's Win32 calls.
#pragma once

#include <string>

namespace quillmoor_host {

std::wstring to_utf16(const std::string& text);
std::string to_utf8(const std::wstring& text);

}  // namespace quillmoor_host
