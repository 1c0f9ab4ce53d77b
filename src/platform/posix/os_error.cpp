#include "platform/posix/os_error.h"

#include <string.h>

namespace quillmoor {

std::string os_error_text(int error) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace quillmoor
