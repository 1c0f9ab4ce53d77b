// Loads the plugin at run time, as a real host does (never linked against it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
  // The loaded library's own version, "0.1.0", as its file states it (the version resource on
  // Windows, the file name behind the soname's links elsewhere); absent when it states none.
  virtual std::optional<std::string> version() const = 0;
};

struct CallOutcome {
  int exit_code;                    // 0 when the call returned 0, else 1
  std::optional<std::string> text;  // absent when the call wrote no result
};

// One plugin_invoke, its result text copied out and handed back to plugin_free.
inline CallOutcome call(const PluginLibrary& plugin, const std::string& method,
                        const std::string& params) {
  char* out = nullptr;
  const std::int32_t code = plugin.invoke()(method.c_str(), params.c_str(), &out);
  CallOutcome outcome{code == 0 ? 0 : 1, std::nullopt};
  if (!out) return outcome;
  outcome.text = out;
  plugin.free()(out);
  return outcome;
}

// The library file next to this executable: libquillmoor.so or quillmoor.dll.
std::string default_library_path();

// Null with `error` filled when the file cannot be loaded or lacks either function.
std::unique_ptr<PluginLibrary> load_plugin_library(const std::string& path, std::string& error);

}  // namespace quillmoor_host
