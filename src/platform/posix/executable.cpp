/*
 * Finds the running program's path by reading the /proc/self/exe link, and passes executable names
 * through unchanged.
 */
#include "platform/executable.h"

#include <unistd.h>

#include "text/utf8.h"

namespace quillmoor {

std::optional<std::string> host_executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink cuts silently and adds no NUL, so a completely filled buffer may be truncated: 256
    // bytes read means retrying with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      if (!is_valid_utf8(buffer)) return std::nullopt;
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string executable_file_name(std::string_view base_name) { return std::string(base_name); }

}  // namespace quillmoor
