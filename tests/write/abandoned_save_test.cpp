// What saves leave beside a book and what later saves remove: only the leftovers of killed saves
// of the same book, never a live save's file (in this process or another), never anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "child_process.h"
#include "fixtures.h"
#include "platform/atomic_file.h"
#include "platform/replacement_name.h"
#include "stderr_capture.h"
#include "test_config.h"
#include "test_support.h"
#include "write/write_metadata.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::path_text;
using testing::read_file_bytes;

// Runs save_child on `book` to its end; its exit code.
int save_in_child(const fs::path& book, const std::string& title) {
  auto child =
      ChildProcess::start({testing::sibling_program("save_child"), path_text(book), title});
  if (!child) return -1;
  return child->wait();
}

TEST(AbandonedSaves, OnlyLeftoversOfTheSameBookGo) {
  testing::TempDir dir;
  const fs::path book = dir.path() / "book.m4a";
  fs::copy_file(testing::write_fixture("tagged.m4a"), book);
  const std::set<std::string> stay = {
      "book.m4a",
      ".book.m4a.quillmoor-Ab12C",       // one character short
      ".book.m4a.quillmoor-Ab12Cd7",     // one too many
      ".book.m4a.quillmoor-Ab_2Cd",      // not a letter or digit
      ".other.m4a.quillmoor-Ab12Cd",     // another book's
      ".book.m4a.quillmoor-Ab12Cd.tmp",  // no name of ours ends so
      "book.m4a.quillmoor-Ab12Cd",
      ".book.m4a.quillmoor-Folder",  // a folder
  };
  for (const std::string& name : stay) {
    if (name == "book.m4a") continue;
    if (name.ends_with("Folder")) {
      fs::create_directory(dir.path() / name);
    } else {
      testing::write_file_bytes(dir.path() / name, name);
    }
  }
  testing::write_file_bytes(dir.path() / ".book.m4a.quillmoor-Ab12Cd", "left by a killed save");
  testing::write_file_bytes(dir.path() / ".book.m4a.quillmoor-000000", "and another");

  testing::StderrCapture quiet;
  // A save that fits in place cleans up as well as one that moves the audio.
  ASSERT_TRUE(handle_write_metadata(Json{{"file_path", path_text(book)}, {"title", "T"}}).ok());
  EXPECT_EQ(testing::file_names_in(dir.path()), stay);
  for (const std::string& name : stay) {
    if (name != "book.m4a" && !name.ends_with("Folder")) {
      EXPECT_EQ(read_file_bytes(dir.path() / name), name);
    }
  }
}

// The journal of an in-place save is named after its book; long names that the names cut alike
// still get journals of their own, within what a folder entry may hold.
TEST(AbandonedSaves, EveryBookHasAJournalNameOfItsOwn) {
  EXPECT_EQ(journal_name("book.m4b"), ".book.m4b.quillmoor-journal");
  const std::string stem(240, 'x');
  const std::string first = journal_name(stem + "1.m4b"), second = journal_name(stem + "2.m4b");
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_LE(name.size(), 255u);
    EXPECT_FALSE(is_replacement_name(name, stem + "1.m4b"));
  }
}

TEST(AbandonedSaves, ALiveSaveKeepsItsFileFromAnotherProcess) {
  testing::TempDir dir;
  const fs::path book = dir.path() / "book.m4b";
  fs::copy_file(testing::write_fixture("long.m4b"), book);
  auto live = ReplacementFile::create(path_text(book));
  ASSERT_TRUE(live.ok()) << live.error();
  ASSERT_TRUE(live.value().write("partial", 7).ok());
  ASSERT_TRUE(live.value().finish().ok());

  ASSERT_EQ(save_in_child(book, "Other process"), 0);
  EXPECT_EQ(read_file_bytes(testing::utf8_path(live.value().temporary_path())), "partial");
  const std::string saved = read_file_bytes(book);
  {
    auto ended = std::move(live.value());  // an abandoned save removes its own file
  }
  EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{"book.m4b"});
  EXPECT_EQ(read_file_bytes(book), saved);
}

// Two processes save one book at the same time. Each save stands (its clean-up left the other's
// file alone), and the book ends as one of the complete versions the two orders make. Windows
// cannot replace a file that another program has open, even one that shares its deletion: there
// a save may fail saying so (save_child's exit code 3), and leave nothing behind.
TEST(AbandonedSaves, TwoProcessesSavingOneBookBothSucceed) {
  testing::TempDir dir;
  const fs::path book = dir.path() / "book.ogg";
  const std::string original = testing::write_fixture_bytes("long.ogg");
  std::set<std::string> versions;
  for (const auto& order : std::vector<std::vector<std::string>>{
           {"First"}, {"Second"}, {"First", "Second"}, {"Second", "First"}}) {
    testing::write_file_bytes(book, original);
    for (const std::string& title : order) ASSERT_EQ(save_in_child(book, title), 0);
    versions.insert(read_file_bytes(book));
  }

  for (int round = 0; round < 4; ++round) {
    testing::write_file_bytes(book, original);
    const std::string program = testing::sibling_program("save_child");
    auto first = ChildProcess::start({program, path_text(book), "First"});
    auto second = ChildProcess::start({program, path_text(book), "Second"});
    ASSERT_TRUE(first && second);
    const std::set<int> codes = {first->wait(), second->wait()};
    const std::set<int> allowed = testing::kWindowsBuild ? std::set<int>{0, 3} : std::set<int>{0};
    EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), codes.begin(), codes.end()))
        << "round " << round << ": " << *codes.begin() << " " << *codes.rbegin();
    EXPECT_TRUE(codes.count(0)) << "round " << round;
    EXPECT_TRUE(versions.count(read_file_bytes(book))) << "round " << round;
    EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{"book.ogg"});
  }
}

}  // namespace
}  // namespace quillmoor
