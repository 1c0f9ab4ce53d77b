#include "tool_test_platform.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/folder_queries.h"
#include "platform/path_rules.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor::testing {

// The CRT's own argv is in the ANSI code page; the point here is what CommandLineToArgvW makes
// of the command line, which is also how ffmpeg reads its arguments.
std::vector<std::string> received_arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) {
    arguments.push_back(utf8_from_utf16(wide[i]).value_or("<not UTF-16>"));
  }
  LocalFree(wide);
  return arguments;
}

void use_binary_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::optional<std::vector<int>> open_descriptors() { return std::nullopt; }

std::optional<std::size_t> open_handle_count() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return std::nullopt;
  return count;
}

void remove_tree(const std::string& path) {
  const std::optional<std::wstring> wide = win32_path(path);
  if (!wide) return;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(wide->c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    for (const std::string& name : list_folder(path).value_or(std::vector<std::string>())) {
      remove_tree(windows_join(path, name));
    }
  }
  RemoveDirectoryW(wide->c_str());
}

bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace quillmoor::testing
