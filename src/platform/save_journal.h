// Writing a few ranges over a file in place so that a kill, a failing disk or a power loss at any
// moment leaves its old version or its new one. Before the first byte of the file changes, a
// journal beside it (replacement_name.h: ".NAME.quillmoor-journal") takes the file's identity and
// size, the old and the new bytes of every range, and a checksum, and is flushed to the disk with
// its folder; then the file is written and flushed, and the journal removed. A call that finds a
// journal for its file puts the old bytes back (restore_interrupted_save) before it reads the
// file. A journal that is torn (its checksum fails: the save stopped before it wrote the file),
// belongs to another file (identity or size differ), or whose ranges hold bytes that are neither
// the old nor the new ones (the file was changed since) is removed unused. A live save holds its
// journal locked (POSIX: an flock; Windows: a handle that shares no deletion), so that no other
// call restores from it or starts another in-place write of the file meanwhile. Paths are UTF-8
// texts; failures carry the operating system's error text. Safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "platform/file_access.h"

namespace quillmoor {

struct Overwrite {
  std::uint64_t offset = 0;
  std::string_view bytes;     // the new bytes
  std::string_view original;  // what the file holds there now, as many bytes
};

// Writes every range over the existing file at `path`: all of them, or after a failure none.
// Refuses, writing nothing, when the file is no longer `expected_size` bytes long or no longer
// holds the original bytes (it changed since it was read). Needs room for the journal in the
// file's folder. When the old bytes cannot be put back after a failed write or flush, the journal
// stays for the next call to restore them, and the failure says that the file may hold the new
// version meanwhile.
Status overwrite_in_place(std::string_view path, std::uint64_t expected_size,
                          const std::vector<Overwrite>& changes);

// Puts back the old bytes of `path` that an in-place save stopped on its way left, from the
// journal beside it, and removes the journal. True when bytes were put back; false when there was
// nothing to do. Waits a few seconds for a live save of the file to end. Fails, keeping the
// journal, when the file cannot be restored now (the failure says why).
Outcome<bool> restore_interrupted_save(std::string_view path);

// The file at `path` opened for reading (ReadOnlyFile::open) once restore_interrupted_save has
// done its work; a file it cannot restore now is read as it is (the next call tries again). For a
// name that is no symbolic link and has no journal beside it, the look for one costs a single
// failed system call.
Outcome<ReadOnlyFile> open_for_reading(std::string_view path);

}  // namespace quillmoor
