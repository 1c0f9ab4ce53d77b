// Loads the plugin at run time, as a real host does (never linked against it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillmoor_host {

using InvokeFunction = std::int32_t (*)(const char* method, const char* params, char** out);
using FreeFunction = void (*)(char* text);

class PluginLibrary {
 public:
  virtual ~PluginLibrary() = default;
  virtual InvokeFunction invoke() const = 0;
  virtual FreeFunction free() const = 0;
  // The file that was loaded, as the system names it (UTF-8).
  virtual std::string path() const = 0;
};

// The library file next to this executable: libquillmoor.so or quillmoor.dll.
std::string default_library_path();

// Null with `error` filled when the file cannot be loaded or lacks either function.
std::unique_ptr<PluginLibrary> load_plugin_library(const std::string& path, std::string& error);

}  // namespace quillmoor_host
