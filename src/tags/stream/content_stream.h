// The reading half of TagLib's IOStream over content we serve ourselves rather than through a
// FILE*: a position, and readBlock, seek, tell and length over content_size() and
// read_content(). ReadStream (read_stream.h) serves a file through a ReadAhead; EditStream
// (edit_stream.h) serves a piece table. Also a ByteSource for our own looks at the content, whose
// reads leave the position alone and make no TagLib block. Not thread-safe, as TagLib's own
// streams.
#pragma once

#include <tiostream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

class ContentStream : public TagLib::IOStream, public ByteSource {
 public:
  TagLib::ByteVector readBlock(size_t length) override;
  bool isOpen() const override { return true; }
  void seek(TagLib::offset_t offset, Position position = Beginning) override;
  TagLib::offset_t tell() const override;
  TagLib::offset_t length() override;

  std::uint64_t size() override { return content_size(); }
  void read_into(std::uint64_t offset, std::size_t length, std::string& out) override;
  std::optional<std::string_view> view(std::uint64_t offset, std::size_t length) override;

 protected:
  virtual std::uint64_t content_size() const = 0;
  // Copies up to `length` bytes at `offset` into `out`, which holds zeros; fewer only at the end
  // of the content, or where it cannot be read.
  virtual std::size_t read_content(std::uint64_t offset, char* out, std::size_t length) = 0;
  // The `length` bytes at `offset` in place, valid until the next read; null where the content is
  // not held in pieces that a view may point into.
  virtual const char* content_view(std::uint64_t /*offset*/, std::size_t /*length*/) {
    return nullptr;
  }

  std::uint64_t position_ = 0;
};

}  // namespace quillmoor::tags
