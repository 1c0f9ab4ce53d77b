// Captures what the process writes to its standard error (file descriptor 2, and on Windows the
// STD_ERROR_HANDLE) between construction and text(), for tests of the diagnostic log. One at a
// time; not thread-safe.
#pragma once

#include <string>
#include <vector>

namespace quillmoor::testing {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture (restoring stderr) and returns everything written meanwhile.
  std::string text();
  // text() split into lines without their line feeds.
  std::vector<std::string> lines();

 private:
  void restore();
  int saved_fd_ = -1;
  int capture_fd_ = -1;
  std::string path_;
  std::string text_;
};

}  // namespace quillmoor::testing
