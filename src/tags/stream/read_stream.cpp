#include "tags/stream/read_stream.h"

#include <utility>

namespace quillmoor::tags {

ReadStream::ReadStream(std::string path, std::unique_ptr<RandomAccessFile> file)
    : path_(std::move(path)), file_(std::move(file)), reads_(*file_) {}

std::size_t ReadStream::read_content(std::uint64_t offset, char* out, std::size_t length) {
  auto got = reads_.read(offset, out, length);
  return got.ok() ? got.value() : 0;
}

}  // namespace quillmoor::tags
