/*
 * Builds the whole-file read on read_at(), so short reads and system errors are handled in one
 * loop. The size recorded at opening sets how much is read: bytes appended later are left out.
 */
#include "platform/file_access.h"

#include <new>

namespace quillmoor {

Outcome<std::string> ReadOnlyFile::read_all() const {
  std::string data;
  try {
    data.resize(size_);
  } catch (const std::bad_alloc&) {
    return Outcome<std::string>::failure("not enough memory for " + std::to_string(size_) +
                                         " bytes");
  }
  std::size_t filled = 0;
  while (filled < data.size()) {
    auto got = read_at(filled, data.data() + filled, data.size() - filled);
    if (!got.ok()) return Outcome<std::string>::failure(got.error());
    // Without this exit a file that shrank would repeat the same read forever.
    if (got.value() == 0) {
      return Outcome<std::string>::failure("the file ends before byte " + std::to_string(filled) +
                                           ", though it had " + std::to_string(size_) +
                                           " bytes when it was opened");
    }
    filled += got.value();
  }
  return Outcome<std::string>::success(std::move(data));
}

}  // namespace quillmoor
