#include "plugin_library.h"

#include <windows.h>

#include "utf16.h"

namespace quillmoor_host {
namespace {

// The full path of a loaded module; NULL names the running executable.
std::string module_file_name(HMODULE module) {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return to_utf8(buffer);
}

class Win32Library : public PluginLibrary {
 public:
  Win32Library(HMODULE module, InvokeFunction invoke, FreeFunction free)
      : module_(module), invoke_(invoke), free_(free) {}
  ~Win32Library() override { FreeLibrary(module_); }
  InvokeFunction invoke() const override { return invoke_; }
  FreeFunction free() const override { return free_; }
  std::string path() const override { return module_file_name(module_); }

 private:
  HMODULE module_;
  InvokeFunction invoke_;
  FreeFunction free_;
};

std::string last_error_text() {
  wchar_t* text = nullptr;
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
  if (!invoke || !free) {
    error = "the library does not export plugin_invoke and plugin_free";
    FreeLibrary(module);
    return nullptr;
  }
  return std::make_unique<Win32Library>(module, invoke, free);
}

}  // namespace quillmoor_host
