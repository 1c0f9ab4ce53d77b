/*
 * Walks the roots recursively and passes files and failed queries to the callback one at a time,
 * on the calling thread. One Walker serves all roots of a call, so a folder reached from an
 * earlier root is not listed again under a later one. Each descent goes through walk_folder, which
 * checks the folder's identity before it reads any names.
 */
#include "folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "folder_identity.h"
#include "utf8_path.h"

namespace quillmoor_host {
namespace {

namespace fs = std::filesystem;

class Walker {
 public:
  Walker(const std::function<void(WalkEntry)>& found, const std::function<bool()>& keep_going)
      : found_(found), keep_going_(keep_going) {}

  void walk_root(const std::string& root) {
    if (stopped_) return;
    const fs::path path = utf8_path(root);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
      walk_folder(path);
    } else if (fs::is_regular_file(status)) {
      add_file(path);
    } else {
      fail(path, error ? error.message() : "not a file or folder");
    }
  }

 private:
  void walk_folder(const fs::path& folder) {
    if (stopped_) return;
    if (!keep_going_()) {
      stopped_ = true;
      return;
    }
    const auto identity = folder_identity(folder);
    if (!identity) return fail(folder, "cannot query the folder");
    // Inserted before the children are walked, so a link below that leads back here finds the
    // identity present and the recursion ends. Only folders are recorded: a file reached by two
    // paths is reported twice.
    if (!visited_.insert(*identity).second) return;

    std::vector<fs::directory_entry> children;
    std::error_code error;
    // Read to the end before any descent, so a deep tree does not hold one open directory per
    // level. An error midway ends the loop, but the names already read are kept and walked after
    // the error is reported.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      children.push_back(*it);
    if (error) fail(folder, "cannot list the folder: " + error.message());
    // By name (the folder is the same), without comparing path by path component.
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });

    for (const fs::directory_entry& child : children) {
      // These know the entry's type from the listing (no stat), unless it is a link, which they
      // follow. An entry that vanished or cannot be queried is left out.
      std::error_code ignored;
      if (child.is_directory(ignored)) {
        walk_folder(child.path());
      } else if (child.is_regular_file(ignored)) {
        add_file(child.path());
      }
    }
  }

  void add_file(const fs::path& path) { found_({utf8_text(path), std::nullopt}); }

  void fail(const fs::path& path, std::string message) {
    found_({utf8_text(path), std::move(message)});
  }

  // References, not copies: both functions must outlive the walker.
  const std::function<void(WalkEntry)>& found_;
  const std::function<bool()>& keep_going_;
  std::set<FolderId> visited_;
  bool stopped_ = false;
};

}  // namespace

void walk_folders(const std::vector<std::string>& roots,
                  const std::function<void(WalkEntry)>& found,
                  const std::function<bool()>& keep_going) {
  Walker walker(found, keep_going);
  for (const std::string& root : roots) walker.walk_root(root);
}

}  // namespace quillmoor_host
