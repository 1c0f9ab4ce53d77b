/*
 * Gives the tool tests scripted executables, clean settings and throwaway folder trees.
 * install_stand_in puts a copy of one built program under a tool's name with its script beside it,
 * and stand_in_calls later reads the log beside that same path. ToolLayout makes a working folder
 * inside a temporary root; its create sends each pattern through expand, so files are made at the
 * same paths a test gets by calling expand itself. The working directory belongs to the whole
 * process, so two ToolLayout objects must end in reverse order.
 */
#include "tool_test_support.h"

#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "lib/settings.h"
#include "platform/executable.h"
#include "platform/folder_queries.h"
#include "platform/path_rules.h"
#include "test_support.h"
#include "tool_test_platform.h"

namespace quillmoor::testing {

std::string stand_in_tool() {
  const auto executable = host_executable_path();
  if (!executable) throw std::runtime_error("cannot find the test executable");
  return join_path(parent_folder(*executable).value_or(""), executable_file_name("stand_in_tool"));
}

std::string install_stand_in(const std::filesystem::path& folder, std::string_view base_name,
                             const Json& script) {
  std::filesystem::create_directories(folder);
  const auto copy = folder / utf8_path(executable_file_name(base_name));
  std::filesystem::copy_file(utf8_path(stand_in_tool()), copy,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string program = path_text(copy);
  write_file_bytes(utf8_path(program + ".json"), script.dump());
  // A log from an earlier install would mix old runs into stand_in_calls. Removing one that does
  // not exist is no error.
  std::filesystem::remove(utf8_path(program + ".log"));
  return program;
}

std::vector<Json> stand_in_calls(const std::string& program) {
  std::vector<Json> calls;
  std::ifstream log(utf8_path(program + ".log"), std::ios::binary);
  // A program that never ran has no log; the stream then fails at once and the list stays empty.
  for (std::string line; std::getline(log, line);) calls.push_back(Json::parse(line));
  return calls;
}

void reset_settings() {
  {
    // The inner block frees this lock before the next is taken, so the two are never held
    // together.
    std::lock_guard lock(configured_ffmpeg_path().lock);
    configured_ffmpeg_path().value.reset();
  }
  std::unique_lock lock(plugin_dir().lock);
  plugin_dir().value.reset();
}

void make_file(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot create " + path_text(path));
}

std::string native_path(std::string root, std::string_view relative) {
  if (relative.empty()) return root;
  for (;;) {
    // "a/b/" joins "a", then "b", then an empty last component, which is what leaves the trailing
    // separator.
    const std::size_t slash = relative.find('/');
    root = join_path(root, relative.substr(0, slash));
    if (slash == std::string_view::npos) return root;
    relative.remove_prefix(slash + 1);
  }
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  // The error_code form does not throw on a failed change, which in a destructor would end the
  // program.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

namespace {

std::filesystem::path work_folder_of(const TempDir& root) {
  const auto folder = root.path() / "work" / "a" / "b";
  std::filesystem::create_directories(folder);
  return folder;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement is never expanded again. `from`
  // must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

ToolLayout::ToolLayout(std::string_view tool) : tool_(tool) {
  working_.emplace(work_folder_of(root_));
}

// Out of the tree first, then the tree itself, long paths included.
ToolLayout::~ToolLayout() {
  // Windows refuses to remove a folder that is a process's working directory.
  working_.reset();
  remove_tree(path_text(root_.path()));
}

std::string ToolLayout::expand(std::string pattern) const {
  replace_all(pattern, "{tool}", executable_file_name(tool_));
  replace_all(pattern, "{other}", executable_file_name(tool_ == "ffmpeg" ? "ffprobe" : "ffmpeg"));
  const std::pair<std::string_view, std::string> bases[] = {
      {"{root}/", path_text(root_.path())},
      {"{cwd}/", working_folder().value_or("")},
      {"{exe}/", parent_folder(host_executable_path().value_or("")).value_or("")},
  };
  for (const auto& [prefix, base] : bases) {
    if (pattern.starts_with(prefix))
      return native_path(base, std::string_view(pattern).substr(prefix.size()));
  }
  return native_path("", pattern);
}

void ToolLayout::create(const std::vector<std::string>& patterns) const {
  for (const std::string& pattern : patterns) {
    // Any leading brace counts, so a pattern starting with "{tool}" is not put below the root.
    const std::filesystem::path path =
        utf8_path(expand(pattern.starts_with('{') ? pattern : "{root}/" + pattern));
    // Looks at the pattern, since the expanded path may end in the platform's own separator.
    if (pattern.ends_with('/')) {
      std::filesystem::create_directories(path);
    } else {
      make_file(path);
    }
  }
}

}  // namespace quillmoor::testing
