/*
 * Gives the test programs their POSIX process facts: the arguments as argv holds them, and the
 * open descriptors, listed from /proc/self/fd and counted from that same list.
 */
#include "tool_test_platform.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace quillmoor::testing {

std::vector<std::string> received_arguments(int argc, char** argv) {
  // Needs argc of at least 1, since the range starts past the program name.
  return std::vector<std::string>(argv + 1, argv + argc);
}

void use_binary_streams() {}

std::optional<std::vector<int>> open_descriptors() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return std::nullopt;
  std::vector<int> numbers;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const int number = std::atoi(entry->d_name);
    // Reading the folder holds a descriptor of its own, which is left out of the result.
    if (number != dirfd(listing)) numbers.push_back(number);
  }
  closedir(listing);
  return numbers;
}

std::optional<std::size_t> open_handle_count() {
  const auto numbers = open_descriptors();
  if (!numbers) return std::nullopt;
  return numbers->size();
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool running_under_wine() { return false; }

}  // namespace quillmoor::testing
