/*
 * Builds TagLib's stream calls and the ByteSource reads on the subclass's size and copy functions.
 * readBlock() and seek() move the position, while read_into() and view() take an offset and leave
 * it alone. The size is asked for on each call rather than kept.
 */
#include "tags/stream/content_stream.h"

#include <algorithm>
#include <climits>

namespace quillmoor::tags {

TagLib::ByteVector ContentStream::readBlock(size_t length) {
  const std::uint64_t size = content_size();
  // seek() may set a position past the end, which reads as empty.
  if (position_ >= size || length == 0) return {};
  // A ByteVector's length is an unsigned int; a larger count would be cut by the cast below.
  const std::uint64_t n = std::min<std::uint64_t>({length, size - position_, UINT_MAX});
  TagLib::ByteVector data(static_cast<unsigned int>(n));
  const std::size_t got = read_content(position_, data.data(), static_cast<std::size_t>(n));
  data.resize(static_cast<unsigned int>(got));
  // Moves by what was read, which may be less than `n`.
  position_ += got;
  return data;
}

void ContentStream::read_into(std::uint64_t offset, std::size_t length, std::string& out) {
  const std::uint64_t size = content_size();
  const auto count = offset >= size ? 0 : std::min<std::uint64_t>(length, size - offset);
  out.assign(static_cast<std::size_t>(count), '\0');  // zeros, as read_content() expects
  out.resize(read_content(offset, out.data(), out.size()));
}

std::optional<std::string_view> ContentStream::view(std::uint64_t offset, std::size_t length) {
  // Subtracts rather than adding offset and length, whose sum could wrap.
  if (offset > content_size() || length > content_size() - offset) return std::nullopt;
  const char* bytes = content_view(offset, length);
  if (!bytes) return std::nullopt;
  return std::string_view(bytes, length);
}

void ContentStream::seek(TagLib::offset_t offset, Position position) {
  std::int64_t base = 0;
  if (position == Current) base = static_cast<std::int64_t>(position_);
  if (position == End) base = static_cast<std::int64_t>(content_size());
  std::int64_t target = 0;
  // As fseek, ignore a target before the start (or past what an offset can hold).
  if (!__builtin_add_overflow(base, offset, &target) && target >= 0)
    position_ = static_cast<std::uint64_t>(target);
}

TagLib::offset_t ContentStream::tell() const { return static_cast<TagLib::offset_t>(position_); }

TagLib::offset_t ContentStream::length() { return static_cast<TagLib::offset_t>(content_size()); }

}  // namespace quillmoor::tags
