// Helpers for the tool tests: the stand-in tool, clean settings, folder layouts, and a working
// directory that is put back afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace quillmoor::testing {

// The stand-in tool built next to the test executables.
std::string stand_in_tool();

// A copy of the stand-in in `folder`, as the executable of `base_name` ("ffprobe"), that plays
// `script` (see stand_in_tool.cpp) whatever its arguments. Returns the copy's path.
std::string install_stand_in(const std::filesystem::path& folder, std::string_view base_name,
                             const Json& script);

// The argument lists that the scripted copy at `program` received, one per run, in order.
std::vector<Json> stand_in_calls(const std::string& program);

// Empties both settings, which the plugin itself never does, so each test starts as a freshly
// loaded library would.
void reset_settings();

// Creates an empty file, and the folders above it.
void make_file(const std::filesystem::path& path);

// `root` with the '/'-separated components of `relative` joined on by the platform's rules,
// as the tool locator builds its candidates.
std::string native_path(std::string root, std::string_view relative);

// Makes `folder` the working directory until destroyed.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh folder tree for tool lookups, in the working directory root/work/a/b while it lives
// (so "../../plugins" from there is root/work/plugins). Patterns name its paths: "{tool}" and
// "{other}" become the file names of the tool and of the other FFmpeg tool, a leading "{root}/",
// "{cwd}/" or "{exe}/" (the test executable's folder) becomes that folder, and the rest is joined
// component by component as the locator joins; a trailing "/" leaves a trailing separator.
class ToolLayout {
 public:
  explicit ToolLayout(std::string_view tool);
  ~ToolLayout();
  ToolLayout(const ToolLayout&) = delete;
  ToolLayout& operator=(const ToolLayout&) = delete;

  std::string expand(std::string pattern) const;

  // Creates each pattern's path (below the root unless it starts with a folder name in braces):
  // a file, or a folder when the pattern ends in "/".
  void create(const std::vector<std::string>& patterns) const;

 private:
  std::string tool_;
  TempDir root_;
  std::optional<WorkingFolder> working_;
};

}  // namespace quillmoor::testing
