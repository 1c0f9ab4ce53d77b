// The files under the folders given to a scan: depth first, each folder's names in sorted order,
// so one tree always gives the same list. Links are followed, but every folder is walked once:
// a link back to an ancestor (a loop) or a second way into a folder adds nothing. Entries that
// are neither files nor folders (pipes, devices, broken links) are left out.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor_host {

struct WalkEntry {
  std::string path;                  // the root as given, then the names below it
  std::optional<std::string> error;  // set for a root or folder that could not be read
};

// A root may also name a file. `keep_going` is asked before each folder with the number of
// files found so far; when it answers false the walk ends with what it found.
std::vector<WalkEntry> walk_folders(const std::vector<std::string>& roots,
                                    const std::function<bool(std::size_t files)>& keep_going);

}  // namespace quillmoor_host
