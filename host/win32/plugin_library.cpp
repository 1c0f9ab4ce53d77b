#include "plugin_library.h"

#include <windows.h>

#include "utf16.h"

namespace quillmoor_host {
namespace {

class Win32Library : public PluginLibrary {
 public:
  Win32Library(HMODULE module, InvokeFunction invoke, FreeFunction free)
      : module_(module), invoke_(invoke), free_(free) {}
  ~Win32Library() override { FreeLibrary(module_); }
  InvokeFunction invoke() const override { return invoke_; }
  FreeFunction free() const override { return free_; }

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
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  const auto slash = buffer.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : buffer.substr(0, slash);
  return to_utf8(folder + L"\\quillmoor.dll");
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
