/*
 * Loops around ReadFile and WriteFile that turn their partial, DWORD-sized transfers into whole
 * ones, plus the wording of their failures. Both loops advance by what the system reports as
 * moved, not by what was asked for. Errors become text at the point of failure, before another
 * system call can replace the thread's error code.
 */
#include "platform/win32/file_ops.h"

#include <algorithm>

#include "platform/win32/os_error.h"
#include "platform/win32/utf16_path.h"

namespace quillmoor::win32 {

Status last_error() { return Status::failure(os_error_text(GetLastError())); }

// Win32 takes paths as NUL-terminated text, so "a.txt", a NUL and "b" would name a.txt.
bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Outcome<std::size_t> read_at(HANDLE file, std::uint64_t offset, char* buffer, std::size_t length) {
  std::size_t total = 0;
  while (total < length) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + total;
    // The 64-bit position travels as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    // A byte count must fit a DWORD, so long reads go in pieces of at most 1 GiB: 2.5 GiB takes at
    // least three turns.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length - total, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, buffer + total, want, &got, &at)) {
      const DWORD error = GetLastError();
      // With an OVERLAPPED offset, a read starting at or past the end fails with this code instead
      // of returning zero bytes; the bytes gathered so far are still a success.
      if (error == ERROR_HANDLE_EOF) break;
      return Outcome<std::size_t>::failure(os_error_text(error));
    }
    if (got == 0) break;
    total += got;
  }
  return Outcome<std::size_t>::success(total);
}

Status write_all(HANDLE file, const char* data, std::size_t length, const std::uint64_t* offset) {
  std::size_t done = 0;
  while (done < length) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
    OVERLAPPED at{};
    if (offset) {
      const std::uint64_t position = *offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    DWORD written = 0;
    // Without an offset the file pointer moves on by itself after each piece; with one, the
    // position is worked out anew from `done`.
    if (!WriteFile(file, data + done, chunk, &written, offset ? &at : nullptr)) return last_error();
    done += written;
  }
  return Status::success();
}

std::string write_refusal_text(std::string_view path, DWORD error) {
  const std::string system = os_error_text(error);
  if (error == ERROR_SHARING_VIOLATION) return "the file is open in another program: " + system;
  // Access can be denied for other reasons too, such as the access rules, so only the attribute
  // justifies the read-only wording.
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(win32_path_or_empty(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return "the file is read-only: " + system;
  }
  return "the file cannot be written: " + system;
}

}  // namespace quillmoor::win32
