// Shared helpers for the tests: calling the plugin, temporary folders, fixture paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "json/json.h"

namespace quillmoor::testing {

struct CallResult {
  std::int32_t code = 0;
  std::optional<std::string> text;  // absent when the call wrote no result

  // The result text parsed; null when none was written.
  Json json() const;
};

// One call through the boundary logic inside quillmoor_core (the same code the exported
// functions run), so a test shares the settings with the core functions it calls directly.
CallResult call_plugin(const std::string& method, const std::string& params);
CallResult call_plugin(const std::string& method, const Json& params);

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A path as the UTF-8 text a host would send.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path utf8_path(const std::string& text);

// The names of the entries of `folder`.
std::set<std::string> file_names_in(const std::filesystem::path& folder);

std::string read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace quillmoor::testing
