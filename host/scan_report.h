// What a scan tells people: a progress line on a terminal while it runs, and the summary of the
// files it went through when it ends.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace quillmoor_host {

// One file's result as the summary counts it.
struct FileOutcome {
  bool failed = false;
  std::string format;
  bool has_title = false;
  bool has_cover = false;
  bool zero_duration = false;
};

struct ScanCounts {
  std::map<std::string, std::size_t> formats;
  std::size_t done = 0;  // files whose extract_metadata call ended
  std::size_t titled = 0;
  std::size_t with_cover = 0;
  std::size_t zero_duration = 0;
  std::size_t failures = 0;  // failed calls, and folders or names that could not be read
  std::size_t unsupported = 0;

  void add(const FileOutcome& outcome);
};

// "523/10000 files  412.3 files/s  ETA 0:23"; while the walk goes on, "523/1200+ files  412.3
// files/s". `done` counts the files through detect (and extract_metadata where supported).
std::string progress_text(std::size_t done, std::size_t found, bool walked, double seconds);

// Several lines, each ending in a line feed. `not_reached` counts the files found that an
// interrupt left unprocessed.
std::string summary_text(const ScanCounts& counts, std::size_t not_reached, double seconds,
                         bool interrupted);

// Writes `text` to standard error in one call, so a console shows it at once.
void write_now(const std::string& text);

// One line on standard error that each show() rewrites in place (the caller paces them); nothing
// at all when disabled (standard error is not a terminal).
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  void show(const std::string& text);
  void clear();

 private:
  bool enabled_;
  std::size_t width_ = 0;
};

}  // namespace quillmoor_host
