#include "tools/tool_locator.h"

#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "lib/settings.h"
#include "platform/executable.h"
#include "platform/folder_queries.h"
#include "platform/path_rules.h"

namespace quillmoor {
namespace {

// Folders other plugins install FFmpeg into; a name only has to start with one of these.
constexpr std::array<std::string_view, 2> kProviderPrefixes = {"Brannoway", "quorstel"};

// Plugins roots below a base folder, in search order; ".." stays in the path as written.
const std::array<std::vector<std::string_view>, 4> kPluginsRoots = {{
    {"plugins"},
    {"backend", "plugins"},
    {"vardle", "backend", "plugins"},
    {"..", "..", "plugins"},
}};

std::string join_all(std::string folder, const std::vector<std::string_view>& names) {
  for (const std::string_view name : names) folder = join_path(folder, name);
  return folder;
}

bool is_provider_name(std::string_view name) {
  for (const std::string_view prefix : kProviderPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// The tool in the first provider folder of `folder` that has it, at its top or in its "bin".
std::optional<std::string> search_provider_folders(const std::string& folder,
                                                   std::string_view file_name) {
  const std::optional<std::vector<std::string>> entries = list_folder(folder);
  if (!entries) return std::nullopt;
  for (const std::string& name : *entries) {
    if (!is_provider_name(name)) continue;
    const std::string provider = join_path(folder, name);
    if (!is_folder(provider)) continue;
    for (std::string candidate :
         {join_path(provider, file_name), join_all(provider, {"bin", file_name})}) {
      if (exists_at(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// The plugin directory itself, then the provider folders beside it, under the read lock.
std::optional<std::string> search_plugin_dir(std::string_view file_name) {
  PluginDir& cell = plugin_dir();
  std::shared_lock lock(cell.lock);
  if (!cell.value) return std::nullopt;
  std::string own = join_path(*cell.value, file_name);
  if (exists_at(own)) return own;
  const std::optional<std::string> parent = parent_folder(*cell.value);
  if (!parent || parent->empty()) return std::nullopt;
  return search_provider_folders(*parent, file_name);
}

// The host executable's folder, then the working directory; either is left out when unknown.
std::vector<std::string> base_folders() {
  std::vector<std::string> bases;
  if (const std::optional<std::string> executable = host_executable_path()) {
    std::optional<std::string> folder = parent_folder(*executable);
    if (folder && !folder->empty()) bases.push_back(std::move(*folder));
  }
  if (std::optional<std::string> working = working_folder()) bases.push_back(std::move(*working));
  return bases;
}

}  // namespace

std::string find_ffmpeg() {
  ConfiguredFfmpegPath& cell = configured_ffmpeg_path();
  std::lock_guard lock(cell.lock);
  if (cell.value) return *cell.value;
  return search_tool("ffmpeg");
}

std::string find_ffprobe() { return search_tool("ffprobe"); }

std::string search_tool(std::string_view base_name) {
  const std::string file_name = executable_file_name(base_name);
  if (std::optional<std::string> found = search_plugin_dir(file_name)) return std::move(*found);
  for (const std::string& base : base_folders()) {
    for (const std::vector<std::string_view>& root : kPluginsRoots) {
      if (std::optional<std::string> found =
              search_provider_folders(join_all(base, root), file_name)) {
        return std::move(*found);
      }
    }
  }
  if (exists_at(file_name)) return file_name;
  return {};
}

}  // namespace quillmoor
