/*
 * Loads the plugin DLL and wraps it in an object that keeps it loaded. load_plugin_library
 * resolves both exports before it builds a Win32Library, so a caller gets either a usable library
 * or null with an error text. Paths are UTF-8 outside and become UTF-16 for the Win32 calls. The
 * path and version are not stored; each request asks Windows again.
 */
#include "plugin_library.h"

#include <windows.h>

#include "utf16.h"

namespace quillmoor_host {
namespace {

// The full path of a loaded module; NULL names the running executable.
std::string module_file_name(HMODULE module) {
  // Room for the longest path Windows supports, so no retry with a larger buffer is needed. A
  // failed call returns 0, which leaves an empty text.
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return to_utf8(buffer);
}

// The FILEVERSION of a module's version resource. version.dll is loaded here, from the system
// folder, so that the host imports nothing but KERNEL32 and msvcrt, like the plugin.
std::optional<std::string> file_version(const std::wstring& file) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // A buffer that is too small makes the call return the size it needs, so a length of MAX_PATH or
  // more means that no path was written.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  const HMODULE api = LoadLibraryW((std::wstring(system, length) + L"\\version.dll").c_str());
  if (!api) return std::nullopt;
  using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  const auto size_of = reinterpret_cast<SizeFunction>(
      reinterpret_cast<void*>(GetProcAddress(api, "GetFileVersionInfoSizeW")));
  const auto info_of = reinterpret_cast<InfoFunction>(
      reinterpret_cast<void*>(GetProcAddress(api, "GetFileVersionInfoW")));
  const auto query = reinterpret_cast<QueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(api, "VerQueryValueW")));
  std::optional<std::string> version;
  DWORD ignored = 0;
  // A missing function leaves the size at 0, and the condition below then stops before it calls
  // any of the three.
  const DWORD size = size_of && info_of && query ? size_of(file.c_str(), &ignored) : 0;
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (size != 0 && info_of(file.c_str(), 0, size, block.data()) &&
      query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) &&
      fixed_size >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == VS_FFI_SIGNATURE) {
    version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + '.' +
              std::to_string(LOWORD(fixed->dwFileVersionMS)) + '.' +
              std::to_string(HIWORD(fixed->dwFileVersionLS));
    if (const WORD build = LOWORD(fixed->dwFileVersionLS); build != 0) {
      *version += '.' + std::to_string(build);
    }
  }
  FreeLibrary(api);
  return version;
}

// Owns the module handle. The function pointers lead into the module, so they must not be called
// once this object is gone.
class Win32Library : public PluginLibrary {
 public:
  Win32Library(HMODULE module, InvokeFunction invoke, FreeFunction free)
      : module_(module), invoke_(invoke), free_(free) {}
  ~Win32Library() override { FreeLibrary(module_); }
  InvokeFunction invoke() const override { return invoke_; }
  FreeFunction free() const override { return free_; }
  std::string path() const override { return module_file_name(module_); }
  // Asks about the path of the module actually loaded, which may differ from the text given to
  // load_plugin_library.
  std::optional<std::string> version() const override { return file_version(to_utf16(path())); }

 private:
  HMODULE module_;
  InvokeFunction invoke_;
  FreeFunction free_;
};

std::string last_error_text() {
  wchar_t* text = nullptr;
  // Read before FormatMessageW, which can set an error code of its own. If that call fails, text
  // stays null and the number is reported.
  const DWORD code = GetLastError();
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? to_utf8(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace

std::string default_library_path() {
  const std::string program = module_file_name(nullptr);
  const auto slash = program.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
  return folder + "\\quillmoor.dll";
}

std::unique_ptr<PluginLibrary> load_plugin_library(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryW(to_utf16(path).c_str());
  if (!module) {
    error = last_error_text();
    return nullptr;
  }
  auto invoke = reinterpret_cast<InvokeFunction>(reinterpret_cast<void*>(GetProcAddress(module, "plugin_invoke")));
  auto free = reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(GetProcAddress(module, "plugin_free")));
  // Both are required: texts that plugin_invoke hands out can only be released with plugin_free.
  if (!invoke || !free) {
    error = "the library does not export plugin_invoke and plugin_free";
    FreeLibrary(module);
    return nullptr;
  }
  return std::make_unique<Win32Library>(module, invoke, free);
}

}  // namespace quillmoor_host
