/*
 * Points descriptor 2 at a temporary file and later back at a saved duplicate. restore() sets
 * saved_fd_ to -1, so text() can be called repeatedly and the destructor can follow it.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "test_support.h"

namespace quillmoor::testing {

StderrCapture::StderrCapture() {
  char name[] = "/tmp/quillmoor-stderr-XXXXXX";
  capture_fd_ = mkstemp(name);
  if (capture_fd_ < 0) throw std::runtime_error("cannot capture stderr");
  path_ = name;
  // Text buffered before the capture must still go to the old destination.
  std::fflush(stderr);
  saved_fd_ = dup(STDERR_FILENO);
  dup2(capture_fd_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
  restore();
  if (!path_.empty()) unlink(path_.c_str());
}

void StderrCapture::restore() {
  if (saved_fd_ < 0) return;
  // Pending text has to reach the file before the descriptor is switched back and the file is
  // read.
  std::fflush(stderr);
  dup2(saved_fd_, STDERR_FILENO);
  close(saved_fd_);
  close(capture_fd_);
  saved_fd_ = -1;
  text_ = read_file_bytes(path_);
}

std::string StderrCapture::text() {
  restore();
  return text_;
}

}  // namespace quillmoor::testing
