// One version of a file as our own structure walks read it (tags/save/tag_layout.h,
// tags/save/input_check.h), with the few readers they share. Internal to src/tags; an object is
// used by one thread at a time.
#pragma once

#include <tiostream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/toolkit/byte_order.h"

namespace quillmoor::tags {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() = 0;
  // Up to `length` bytes at `offset` in `out`, in place of what it held; fewer only at the end.
  // A walk passes the same string for piece after piece, so that its storage is reused.
  virtual void read_into(std::uint64_t offset, std::size_t length, std::string& out) = 0;
  // The same as a new string.
  std::string read(std::uint64_t offset, std::size_t length) {
    std::string out;
    read_into(offset, length, out);
    return out;
  }
  // The `length` bytes at `offset` where they lie in one piece in memory, valid until the next
  // read of the source; none where they do not, and past the end.
  virtual std::optional<std::string_view> view(std::uint64_t /*offset*/, std::size_t /*length*/) {
    return std::nullopt;
  }
  // Up to `length` bytes at `offset`, fewer only at the end: in place where view() gives them,
  // else copied into `scratch`. Valid until the next read of the source or use of `scratch`.
  std::string_view look(std::uint64_t offset, std::size_t length, std::string& scratch);
};

// A TagLib stream as a ByteSource. Its reads move the stream's position, which is back where it
// was when this ends: a look at the file around TagLib's own reads leaves them undisturbed.
class StreamBytes final : public ByteSource {
 public:
  explicit StreamBytes(TagLib::IOStream& stream) : stream_(stream), position_(stream.tell()) {}
  StreamBytes(const StreamBytes&) = delete;
  StreamBytes& operator=(const StreamBytes&) = delete;
  ~StreamBytes() override { stream_.seek(position_); }

  std::uint64_t size() override;
  void read_into(std::uint64_t offset, std::size_t length, std::string& out) override;

 private:
  TagLib::IOStream& stream_;
  TagLib::offset_t position_;
};

// The first `pattern` at or after `from`, or the last one in the file, as TagLib's File::find and
// File::rfind find them (rfind overlooks one that straddles two of TagLib's read windows).
std::optional<std::uint64_t> find(ByteSource& file, std::string_view pattern, std::uint64_t from);
std::optional<std::uint64_t> rfind(ByteSource& file, std::string_view pattern);

}  // namespace quillmoor::tags
