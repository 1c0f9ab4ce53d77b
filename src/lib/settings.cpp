/*
 * Function-local statics give every caller the same cell and lock.
 */
#include "lib/settings.h"

namespace quillmoor {

PluginDir& plugin_dir() {
  static PluginDir cell;
  return cell;
}

ConfiguredFfmpegPath& configured_ffmpeg_path() {
  static ConfiguredFfmpegPath cell;
  return cell;
}

}  // namespace quillmoor
