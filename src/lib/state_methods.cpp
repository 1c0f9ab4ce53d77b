/*
 * Stores the host's settings in the shared cells under their locks. A missing or non-string path
 * leaves the earlier value in place and still reports success.
 */
#include "lib/state_methods.h"

#include "json/params.h"
#include "lib/settings.h"

namespace quillmoor {

MethodResult handle_initialize(Json params) {
  if (const std::string* path = find_string_param(params, "plugin_path")) {
    // Copied before locking, so the lock is held only for the move.
    std::string value = *path;
    PluginDir& cell = plugin_dir();
    std::unique_lock lock(cell.lock);
    cell.value = std::move(value);
  }
  return MethodResult::success({{"status", "initialized"}});
}

MethodResult handle_configure(Json params) {
  if (const std::string* path = find_string_param(params, "ffmpeg_path")) {
    std::string value = *path;
    ConfiguredFfmpegPath& cell = configured_ffmpeg_path();
    std::lock_guard lock(cell.lock);
    cell.value = std::move(value);
  }
  return MethodResult::success({{"status", "configured"}});
}

// Nothing is released here; the reply is an empty object.
MethodResult handle_garbage_collect(Json) { return MethodResult::success(Json::object()); }

}  // namespace quillmoor
