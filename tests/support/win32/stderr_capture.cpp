/*
 * Sends both descriptor 2 and STD_ERROR_HANDLE to a temporary file until restore() puts them back
 * and reads it. A saved_fd_ of -1 marks the capture as over.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "test_support.h"

namespace quillmoor::testing {

StderrCapture::StderrCapture() {
  // The process id keeps test programs that run at the same time apart; later captures in one
  // process reuse the name and truncate the file.
  path_ = path_text(std::filesystem::temp_directory_path() /
                    ("quillmoor-stderr-" + std::to_string(GetCurrentProcessId()) + ".txt"));
  capture_fd_ = _wopen(utf8_path(path_).c_str(), _O_CREAT | _O_TRUNC | _O_RDWR | _O_BINARY, 0600);
  if (capture_fd_ < 0) throw std::runtime_error("cannot capture stderr");
  std::fflush(stderr);
  saved_fd_ = _dup(2);
  _dup2(capture_fd_, 2);
  // Code that writes through GetStdHandle bypasses descriptor 2, so the handle must follow it.
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
}

StderrCapture::~StderrCapture() {
  restore();
  std::error_code ignored;
  std::filesystem::remove(utf8_path(path_), ignored);
}

void StderrCapture::restore() {
  if (saved_fd_ < 0) return;
  std::fflush(stderr);
  _dup2(saved_fd_, 2);
  // _dup2 has put a different system handle behind descriptor 2, so it is fetched again.
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
  _close(saved_fd_);
  _close(capture_fd_);
  saved_fd_ = -1;
  text_ = read_file_bytes(utf8_path(path_));
}

std::string StderrCapture::text() {
  restore();
  return text_;
}

}  // namespace quillmoor::testing
