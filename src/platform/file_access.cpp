/*
 * Reads a whole file into memory through repeated positioned reads, sized by the length recorded
 * at opening.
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
  // A read may return less than asked, so each one continues where the last ended.
  while (filled < data.size()) {
    auto got = read_at(filled, data.data() + filled, data.size() - filled);
    if (!got.ok()) return Outcome<std::string>::failure(got.error());
    if (got.value() == 0) break;  // the file shrank since it was opened
    filled += got.value();
  }
  // Cuts off the zero bytes left unfilled after an early end.
  data.resize(filled);
  return Outcome<std::string>::success(std::move(data));
}

}  // namespace quillmoor
