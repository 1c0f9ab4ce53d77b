// Saves the system refuses, and what they answer: a read-only file, an immutable one (chattr +i,
// where the file system and the user may set it), and a folder that cannot hold a new file (the
// journal of an in-place save, the new version of one that moves the audio). Every one leaves the
// book as it was and nothing beside it. Root may write read-only files, so those saves run as an
// ordinary user (nobody) where the tests run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixtures.h"
#include "forked_save.h"
#include "stderr_capture.h"
#include "test_support.h"
#include "write/write_metadata.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::read_file_bytes;

constexpr uid_t kNobody = 65534;

// An edit that fits in the old tag's room, and one that moves the audio.
const Json kEdits[] = {Json{{"title", "New Title"}},
                       Json{{"description", std::string(100000, 'd')}}};

// The error of a save of `params`, as a user who is not root (dropping root in a child).
std::string refusal(const Json& params) {
  if (::geteuid() != 0) {
    const MethodResult saved = handle_write_metadata(params);
    return saved.ok() ? std::string("success") : saved.error();
  }
  return testing::save_in_forked_child(
      params, [] { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; });
}

// A copy of a tagged book in a folder of its own, both owned by the user the save runs as.
struct Book {
  testing::TempDir dir;
  fs::path folder = dir.path() / "books";
  fs::path file = folder / "book.ogg";
  std::string bytes;

  Book() {
    fs::create_directory(folder);
    fs::copy_file(testing::write_fixture("covered/book.ogg"), file);
    bytes = read_file_bytes(file);
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
      EXPECT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
  }

  // Saves `edit`, expecting `error`; the book stays as it was, alone in its folder.
  void expect_refused(const Json& edit, const std::string& error) {
    Json params = edit;
    params["file_path"] = path_text(file);
    EXPECT_EQ(refusal(params), error) << params.dump().substr(0, 80);
    EXPECT_EQ(read_file_bytes(file), bytes);
    EXPECT_EQ(testing::file_names_in(folder), std::set<std::string>{"book.ogg"});
  }
};

TEST(RefusedSaves, AReadOnlyFileSaysSo) {
  Book book;
  ASSERT_EQ(::chmod(book.file.c_str(), 0444), 0);
  for (const Json& edit : kEdits) {
    book.expect_refused(
        edit, "Failed to save tags: the file is read-only: Permission denied (os error 13)");
  }
}

TEST(RefusedSaves, AFolderThatCannotHoldANewFileSaysSo) {
  Book book;
  ASSERT_EQ(::chmod(book.folder.c_str(), 0555), 0);
  for (const Json& edit : kEdits) {
    book.expect_refused(edit,
                        "Failed to save tags: the folder cannot hold a new file: Permission denied "
                        "(os error 13)");
  }
  ::chmod(book.folder.c_str(), 0755);
}

// Marks a file immutable while it lives, where the file system and the user allow it.
class Immutable {
 public:
  explicit Immutable(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    int flags = 0;
    set_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~Immutable() {
    int flags = 0;
    if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool set() const { return set_; }

 private:
  int fd_;
  bool set_ = false;
};

TEST(RefusedSaves, AnImmutableFileSaysSo) {
  Book book;
  const Immutable immutable(book.file);
  if (!immutable.set()) GTEST_SKIP() << "this user or file system cannot mark files immutable";
  testing::StderrCapture quiet;
  for (const Json& edit : kEdits) {
    Json params = edit;
    params["file_path"] = path_text(book.file);
    const MethodResult saved = handle_write_metadata(params);  // as root: immutable stops root
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(),
              "Failed to save tags: the file is marked immutable: Operation not permitted (os "
              "error 1)");
    EXPECT_EQ(read_file_bytes(book.file), book.bytes);
    EXPECT_EQ(testing::file_names_in(book.folder), std::set<std::string>{"book.ogg"});
  }
}

}  // namespace
}  // namespace quillmoor
