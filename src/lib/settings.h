// The plugin's only process-wide state: two settings the host supplies. Each cell is created on
// first use (thread-safe) and lives until the library is unloaded.
//
// Lock order: a thread that needs both takes ConfiguredFfmpegPath::lock first and
// PluginDir::lock (shared) inside it. Never the other way round, and never across a child process.
#pragma once

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace quillmoor {

// The plugin's directory, written by `initialize`; readers hold the lock shared while they use it.
struct PluginDir {
  std::shared_mutex lock;
  std::optional<std::string> value;
};

// The ffmpeg executable the host configured, written by `configure`; `find_ffmpeg` holds the
// lock for its whole search so that a search sees one consistent value.
struct ConfiguredFfmpegPath {
  std::mutex lock;
  std::optional<std::string> value;
};

PluginDir& plugin_dir();
ConfiguredFfmpegPath& configured_ffmpeg_path();

}  // namespace quillmoor
