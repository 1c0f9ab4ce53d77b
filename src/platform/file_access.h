// Reading files by their UTF-8 path text: a read-only handle that shares reading, writing and
// deletion with other processes. A path holding a NUL character names nothing.
// Failures carry the operating system's error text. A ReadOnlyFile is used by one thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillmoor {

// Reads at given offsets of one file: what the tag reader's streams read through, so that a
// benchmark can count or slow the reads of a ReadOnlyFile.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to `length` bytes at `offset` into `buffer`; fewer only at the end of the file.
  virtual Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                                       std::size_t length) const = 0;
  // A hint that [offset, offset + length) will be read soon: the system may start fetching it
  // from the disk meanwhile, so that its wait overlaps that of the reads before it.
  virtual void prefetch(std::uint64_t /*offset*/, std::uint64_t /*length*/) const {}
  // Up to `length` bytes at `offset`, as far as they are in memory now (from the first on): never
  // waits for the disk. 0 where not even the first is, where the system cannot tell without
  // waiting, and where anything goes wrong (a read_at() then says what).
  virtual std::size_t read_in_memory_at(std::uint64_t /*offset*/, char* /*buffer*/,
                                        std::size_t /*length*/) const {
    return 0;
  }
};

// Whether a symbolic link that the path's last component names is opened as the file it names.
enum class LastLink {
  followed,
  // The open fails for such a path (POSIX; Windows follows it all the same).
  refused,
};

class ReadOnlyFile final : public RandomAccessFile {
 public:
  // Fails for anything but a regular file (a folder, a pipe, a device).
  static Outcome<ReadOnlyFile> open(std::string_view path, LastLink link = LastLink::followed);

  ReadOnlyFile(ReadOnlyFile&&) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&&) noexcept;
  ~ReadOnlyFile() override;

  // The size when the file was opened.
  std::uint64_t size() const override { return size_; }

  // One positioned read (pread, or ReadFile at an offset) for each call, more only when the
  // system returns less than asked before the end.
  Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                               std::size_t length) const override;
  void prefetch(std::uint64_t offset, std::uint64_t length) const override;
  std::size_t read_in_memory_at(std::uint64_t offset, char* buffer,
                                std::size_t length) const override;

  // The whole file from its start; a file that ends before the size it had when it was opened is
  // a failure.
  Outcome<std::string> read_all() const;

  // Releases the handle early; reads fail afterwards.
  void close();

 private:
  struct Handle;
  ReadOnlyFile(std::unique_ptr<Handle> handle, std::uint64_t size);

  std::unique_ptr<Handle> handle_;
  std::uint64_t size_ = 0;
};

}  // namespace quillmoor
