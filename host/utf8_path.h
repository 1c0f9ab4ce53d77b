// UTF-8 path texts, as the host and the plugin speak them, to and from the standard library's
// paths (wide on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmoor_host {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quillmoor_host
