// The files under the folders given to a scan: depth first, each folder's names in sorted order,
// so one tree always gives the same list. Links are followed, but every folder is walked once:
// a link back to an ancestor (a loop) or a second way into a folder adds nothing. Entries that
// are neither files nor folders (pipes, devices, broken links) are left out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor_host {

struct WalkEntry {
  std::string path;                  // the root as given, then the names below it
  std::optional<std::string> error;  // set for a root or folder that could not be read
};

// Hands every file and every error to `found`, in walk order; a root may also name a file.
// `keep_going` is asked before each folder is listed: when it answers false the walk ends.
void walk_folders(const std::vector<std::string>& roots,
                  const std::function<void(WalkEntry)>& found,
                  const std::function<bool()>& keep_going);

}  // namespace quillmoor_host
