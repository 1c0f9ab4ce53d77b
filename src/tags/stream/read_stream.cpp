/*
 * Serves TagLib's reads from the read-ahead windows, leaving to ContentStream the blocks that no
 * window view covers.
 */
#include "tags/stream/read_stream.h"

#include <algorithm>
#include <utility>

namespace quillmoor::tags {

// reads_ refers to *file_, so `file` must not be null and file_ must stay declared before reads_.
ReadStream::ReadStream(std::string path, std::unique_ptr<RandomAccessFile> file)
    : path_(std::move(path)), file_(std::move(file)), reads_(*file_) {}

TagLib::ByteVector ReadStream::readBlock(size_t length) {
  const std::uint64_t size = content_size();
  if (position_ < size && length > 0) {
    // Cut at the end: at position 90 of 100, a length of 64 gives 10.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - position_));
    if (const char* bytes = reads_.view(position_, n)) {
      // Moves only once a view was had, so the fallback below starts from the unchanged position.
      position_ += n;
      return TagLib::ByteVector(bytes, static_cast<unsigned int>(n));
    }
  }
  return ContentStream::readBlock(length);
}

std::size_t ReadStream::read_content(std::uint64_t offset, char* out, std::size_t length) {
  // TagLib's blocks start as zeros: the skipped bytes in them need no second zeroing.
  auto got = reads_.read(offset, out, length, ReadAhead::Out::zeros);
  if (got.ok()) return got.value();
  if (!read_error_) read_error_ = got.error();
  return 0;
}

}  // namespace quillmoor::tags
