#include "tags/stream/byte_source.h"

#include <algorithm>
#include <cstring>

namespace quillmoor::tags {
namespace {

constexpr std::size_t kSearchBlock = 64 * 1024;
constexpr std::uint64_t kTagLibBufferSize = 1024;  // TagLib::File::bufferSize()

// Where the last `pattern` in `block` starts, as std::string_view::rfind gives it, but compared
// in full only where its first byte is, which memchr finds many bytes at a time.
std::size_t last_in(std::string_view block, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > block.size()) return block.rfind(pattern);
  std::size_t last = std::string_view::npos;
  const char* const end = block.data() + (block.size() - pattern.size() + 1);  // starts before it
  for (const char* at = block.data();
       (at = static_cast<const char*>(std::memchr(at, pattern.front(), end - at))) != nullptr;
       ++at) {
    const auto offset = static_cast<std::size_t>(at - block.data());
    if (block.compare(offset, pattern.size(), pattern) == 0) last = offset;
  }
  return last;
}

}  // namespace

std::string_view ByteSource::look(std::uint64_t offset, std::size_t length, std::string& scratch) {
  if (const auto bytes = view(offset, length)) return *bytes;
  read_into(offset, length, scratch);
  return scratch;
}

std::uint64_t StreamBytes::size() {
  const TagLib::offset_t length = stream_.length();
  return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

void StreamBytes::read_into(std::uint64_t offset, std::size_t length, std::string& out) {
  out.clear();
  if (offset >= size()) return;
  stream_.seek(static_cast<TagLib::offset_t>(offset));
  const TagLib::ByteVector data =
      stream_.readBlock(std::min<std::uint64_t>(length, size() - offset));
  out.assign(data.data(), data.size());
}

std::optional<std::uint64_t> find(ByteSource& file, std::string_view pattern, std::uint64_t from) {
  // Where a marker almost always is, found without reading a block.
  if (file.read(from, pattern.size()) == pattern) return from;
  for (std::uint64_t at = from; at < file.size(); at += kSearchBlock) {
    const std::string block = file.read(at, kSearchBlock + pattern.size() - 1);
    const auto found = block.find(pattern);
    if (found != std::string::npos) return at + found;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> rfind(ByteSource& file, std::string_view pattern) {
  // TagLib reads back from the end in windows of its buffer size that do not overlap, the first
  // one reaching the pattern's length past the end, and so misses a pattern that straddles two.
  std::uint64_t window = kTagLibBufferSize;
  std::uint64_t start = file.size() + pattern.size();
  std::string block;
  while (start > 0) {
    if (start > window) {
      start -= window;
    } else {
      window = start;
      start = 0;
    }
    file.read_into(start, static_cast<std::size_t>(window), block);
    if (block.empty()) break;
    const auto found = last_in(block, pattern);
    if (found != std::string_view::npos) return start + found;
  }
  return std::nullopt;
}

}  // namespace quillmoor::tags
