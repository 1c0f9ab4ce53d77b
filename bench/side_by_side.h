// The two sides every extraction benchmark compares: one extract_metadata call through the
// library's boundary, and the plain TagLib read of the same fields (the five text fields and the
// length, average style) that a host could make instead; and the two files they read through,
// metered. Includes TagLib (benchmarks only).
#pragma once

#include <fileref.h>
#include <tfilestream.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/file_access.h"

namespace quillmoor::bench {

void extract(const std::string& params);

void read_with_taglib(const TagLib::FileRef& ref);
void read_with_taglib(const std::string& file);

// What one side asked of the storage: its reads, its seeks (TagLib's side only; ours never
// seeks) and the bytes read. `delay` is added to every read and seek: slow storage.
struct Meter {
  std::int64_t requests = 0;
  std::int64_t seeks = 0;
  std::int64_t bytes = 0;
  std::chrono::microseconds delay{0};

  void request();
  void seek();
};

// A file as our stream reads it, each positioned read metered.
class MeteredFile final : public RandomAccessFile {
 public:
  MeteredFile(ReadOnlyFile file, Meter& meter) : file_(std::move(file)), meter_(meter) {}
  std::uint64_t size() const override { return file_.size(); }
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override;
  // Not metered: nothing waits for it.
  void prefetch(std::uint64_t offset, std::uint64_t length) const override {
    file_.prefetch(offset, length);
  }

 private:
  ReadOnlyFile file_;
  Meter& meter_;
};

// TagLib's own FileStream, read-only, each readBlock and seek metered.
class MeteredStream final : public TagLib::IOStream {
 public:
  MeteredStream(const std::string& path, Meter& meter) : file_(path.c_str(), true), meter_(meter) {}
  TagLib::FileName name() const override { return file_.name(); }
  TagLib::ByteVector readBlock(size_t length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, TagLib::offset_t, size_t) override {}
  void removeBlock(TagLib::offset_t, size_t) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return file_.isOpen(); }
  void seek(TagLib::offset_t offset, Position position) override;
  void clear() override { file_.clear(); }
  TagLib::offset_t tell() const override { return file_.tell(); }
  TagLib::offset_t length() override { return file_.length(); }
  void truncate(TagLib::offset_t) override {}

 private:
  TagLib::FileStream file_;
  Meter& meter_;
};

}  // namespace quillmoor::bench
