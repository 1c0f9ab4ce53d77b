// A read-only TagLib stream over one file, for extraction: TagLib's reads are served by a
// ReadAhead, so a file costs a few positioned reads and never a seek. Changes are ignored, as by
// TagLib's own read-only FileStream. A read that fails reaches TagLib as the end of the file and
// is kept (read_error()), so that what TagLib made of the rest is not taken for the file's
// content. Not thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_access.h"
#include "tags/stream/content_stream.h"
#include "tags/stream/read_ahead.h"

namespace quillmoor::tags {

class ReadStream final : public ContentStream {
 public:
  // `path` is the name TagLib is told; the bytes come from `file`.
  ReadStream(std::string path, std::unique_ptr<RandomAccessFile> file);

  // The file through the same windows, for readers that make their own reads past TagLib, and
  // for announcing a range they will read.
  ReadAhead& reads() { return reads_; }
  // The system's text for the first read of TagLib's that failed; none while all succeeded.
  const std::optional<std::string>& read_error() const { return read_error_; }

  // Straight from a window into the block TagLib gets: one copy, no zeroing first.
  TagLib::ByteVector readBlock(size_t length) override;
  TagLib::FileName name() const override { return path_.c_str(); }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, TagLib::offset_t, size_t) override {}
  void removeBlock(TagLib::offset_t, size_t) override {}
  bool readOnly() const override { return true; }
  void truncate(TagLib::offset_t) override {}

 private:
  std::uint64_t content_size() const override { return file_->size(); }
  std::size_t read_content(std::uint64_t offset, char* out, std::size_t length) override;
  const char* content_view(std::uint64_t offset, std::size_t length) override {
    return reads_.view(offset, length);
  }

  std::string path_;
  std::unique_ptr<RandomAccessFile> file_;
  ReadAhead reads_;
  std::optional<std::string> read_error_;
};

}  // namespace quillmoor::tags
