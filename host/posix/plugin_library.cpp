/*
 * Opens the library with dlopen, looks up its two functions and hands them out through an object
 * that owns the handle. The path and version are worked out on request from where the loaded code
 * actually lies, not from the path that was asked for.
 */
#include "plugin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace quillmoor_host {
namespace {

class PosixLibrary : public PluginLibrary {
 public:
  PosixLibrary(void* handle, InvokeFunction invoke, FreeFunction free)
      : handle_(handle), invoke_(invoke), free_(free) {}
  // Unmaps the library unless something else holds it, so pointers taken from invoke() and free()
  // must not be used afterwards.
  ~PosixLibrary() override { dlclose(handle_); }
  InvokeFunction invoke() const override { return invoke_; }
  FreeFunction free() const override { return free_; }
  std::string path() const override {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(invoke_), &info) || !info.dli_fname) return {};
    // Resolved, so a versioned library shows the file behind its symbolic links.
    char* resolved = realpath(info.dli_fname, nullptr);
    const std::string path = resolved ? resolved : info.dli_fname;
    // Qualified because the member free() hides the C function. The buffer came from realpath's
    // own allocation; null, after a failed realpath, is fine to free.
    std::free(resolved);
    return path;
  }
  // libquillmoor.so.0 links to libquillmoor.so.0.1.0, which path() has resolved.
  std::optional<std::string> version() const override {
    const std::string file = path();
    const std::string name = file.substr(file.rfind('/') + 1);
    const auto suffix = name.rfind(".so.");
    // "libquillmoor.so.0.1.0" gives "0.1.0"; plain "libquillmoor.so" has no ".so." and gives none.
    if (suffix == std::string::npos || suffix + 4 == name.size()) return std::nullopt;
    return name.substr(suffix + 4);
  }

 private:
  void* handle_;
  InvokeFunction invoke_;
  FreeFunction free_;
};

}  // namespace

std::string default_library_path() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length. If it
  // fails, the folder becomes ".".
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string folder = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  const auto slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  return folder + "/libquillmoor.so";
}

std::unique_ptr<PluginLibrary> load_plugin_library(const std::string& path, std::string& error) {
  // RTLD_NOW resolves the symbols here, so a missing dependency is a load error rather than a
  // crash at the first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = dlerror();
    return nullptr;
  }
  auto invoke = reinterpret_cast<InvokeFunction>(dlsym(handle, "plugin_invoke"));
  auto free = reinterpret_cast<FreeFunction>(dlsym(handle, "plugin_free"));
  if (!invoke || !free) {
    error = "the library does not export plugin_invoke and plugin_free";
    dlclose(handle);
    return nullptr;
  }
  return std::make_unique<PosixLibrary>(handle, invoke, free);
}

}  // namespace quillmoor_host
