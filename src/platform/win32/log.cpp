/*
 * Sends each message to standard error as one prefixed line in a single write, ignoring failure.
 */
#include "platform/log.h"

#include <windows.h>

#include <string>

namespace quillmoor {

void log_line(std::string_view message) {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;  // a GUI host has no stderr
  std::string line;
  // Twelve characters of prefix plus the line break.
  line.reserve(message.size() + 13);
  line.append("[quillmoor] ").append(message).push_back('\n');
  DWORD written = 0;
  WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace quillmoor
