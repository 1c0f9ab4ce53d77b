// Saves whose system calls fail or end the process, one call at a time. For every container the
// writer edits, an edit that fits in the old tag's room (written in place, under a journal) and
// one that moves the audio (a new file beside the book, moved over it) run in processes of their
// own (save_child), watched by the fault shim (Linux: posix/fault_shim.cpp, preloaded) or the fault
// hooks (Windows: win32/fault_hooks.cpp, in the child's import table). A first run counts the calls
// the save makes on the book's folder; then each of them in turn fails (EIO, once or from then on
// as on a disk gone bad; ENOSPC where a full disk can meet it), reads nothing (a file that ends
// early), or ends the process before it (or halfway through a write). After each: the book holds
// its old bytes or the complete new version (once the next call has put back what a killed
// in-place save left); success was answered only with the new version; a failure says what failed
// with the system's text, never a library's exception text, and says so when it leaves the book
// half written; and nothing the save made is left beside the book, but what a killed save or a
// dead disk could not remove. The new version itself is checked once: its decoded audio
// unchanged, the new title read back, the fields not sent kept.
// Where every process start is slow, fewer run: under Wine the in-place saves of four containers,
// their writes killed or failed; under the sanitizers both kinds of save of four containers, their
// calls failed but not killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fixtures.h"
#include "platform/replacement_name.h"
#include "platform/save_journal.h"
#include "tags/tag_file.h"
#include "test_config.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::path_text;
using testing::read_file_bytes;

constexpr char kNewTitle[] = "New Title";  // as long as "Old Title": it fits in place

// A fault for one call: how the call goes wrong, and what a failure's message must then hold.
struct Fault {
  std::string how;
  std::string says;
};

bool is_write(const std::string& call) {
  return call == "write" || call == "pwrite" || call == "WriteFile";
}

// The faults each counted call gets, by the call's name. Under the sanitizers, whose processes
// start slowly, only the failures that take the code's error paths run.
std::vector<Fault> faults_for(const std::string& call) {
  std::vector<Fault> faults;
  if (testing::kWindowsBuild) {
    if (call == "ReadFile") return faults;  // a kill before a read is one after the call before
    faults.push_back({"kill", ""});
    if (is_write(call)) faults.push_back({"torn", ""});
    if (is_write(call) || call == "FlushFileBuffers")
      faults.push_back({"errno:112", "(os error 112)"});  // ERROR_DISK_FULL
    return faults;
  }
  faults.push_back({"errno:5", "(os error 5)"});  // EIO
  if (!testing::kSanitized) {
    faults.push_back({"dying:5", "(os error 5)"});  // EIO from here on
    faults.push_back({"kill", ""});
  }
  if (is_write(call) || call == "fsync" || call == "mkostemp" || call == "rename" ||
      call == "close") {
    faults.push_back({"errno:28", "(os error 28)"});  // ENOSPC
  }
  if (is_write(call) && !testing::kSanitized) faults.push_back({"torn", ""});
  if (call == "pread") faults.push_back({"short", "the file ends before byte "});
  return faults;
}

struct SaveCase {
  const char* fixture;  // of the write set
  bool in_place;        // the edit fits in the old tag's room (save_child --fit)
  bool tagged;          // the fixture holds the "Old ..." fields
};

void PrintTo(const SaveCase& c, std::ostream* out) {
  *out << c.fixture << (c.in_place ? " in place" : " moving the audio");
}

std::string case_name(const ::testing::TestParamInfo<SaveCase>& info) {
  std::string name = fs::path(info.param.fixture).filename().string();
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name + (info.param.in_place ? "_in_place" : "_moved");
}

struct SaveRun {
  int code = 0;  // 0 success, 1 failure, other: killed
  std::string answer;
  std::vector<std::string> calls;  // counted, in order (the counting run only)
};

bool killed(int code) { return code != 0 && code != 1; }

// A book in a folder of its own, saved by save_child with one counted call faulted.
class FaultedSaves {
 public:
  explicit FaultedSaves(const SaveCase& c) : case_(c) {
    book_ = dir_.path() / ("book." + fs::path(c.fixture).extension().string().substr(1));
    original_ = testing::write_fixture_bytes(c.fixture);
  }

  const fs::path& book() const { return book_; }
  const std::string& original() const { return original_; }

  // One save of a fresh copy of the book, with the `at`th counted call faulted (0: none).
  SaveRun save(long at, const std::string& how) {
    testing::write_file_bytes(book_, original_);
    const fs::path log = answers_.path() / "calls";
    const fs::path answer = answers_.path() / "answer";
    fs::remove(log);
    fs::remove(answer);
    std::vector<std::string> command = {testing::sibling_program("save_child")};
    if (case_.in_place) command.push_back("--fit");
    for (const fs::path& argument : {book_, fs::path(kNewTitle), answer})
      command.push_back(path_text(argument));
    std::vector<std::string> environment = {
        "QUILLMOOR_FAULT_DIR=" + path_text(dir_.path()), "QUILLMOOR_FAULT_AT=" + std::to_string(at),
        "QUILLMOOR_FAULT=" + how, "QUILLMOOR_FAULT_LOG=" + path_text(log)};
    if (!testing::kWindowsBuild) environment.push_back("LD_PRELOAD=" QUILLMOOR_FAULT_SHIM);
    auto child = ChildProcess::start(command, environment);
    SaveRun run;
    if (!child) {
      ADD_FAILURE() << "save_child did not start";
      return run;
    }
    run.code = child->wait();
    if (fs::exists(answer)) run.answer = read_file_bytes(answer);
    std::istringstream calls(fs::exists(log) ? read_file_bytes(log) : "");
    for (std::string call; std::getline(calls, call);) run.calls.push_back(call);
    return run;
  }

  // What is beside the book, but for the book.
  std::set<std::string> leftovers() const {
    std::set<std::string> names = testing::file_names_in(dir_.path());
    names.erase(book_.filename().string());
    return names;
  }
  void remove_leftover(const std::string& name) const { fs::remove(dir_.path() / name); }

  // The finished save's version: the new title read back, the fields not sent kept, the audio
  // decoded as before.
  void check_new_version(const std::string& finished) const {
    const fs::path copy = answers_.path() / book_.filename();
    testing::write_file_bytes(copy, finished);
    const auto reread = TagFile::open(path_text(copy));
    ASSERT_TRUE(reread && reread->primary_tag());
    const Tag& tag = *reread->primary_tag();
    EXPECT_EQ(tag.first_text(ItemKey::track_title), kNewTitle);
    if (case_.tagged) {
      EXPECT_EQ(tag.first_text(ItemKey::track_artist), "Old Artist");
      EXPECT_EQ(tag.first_text(ItemKey::album_title), "Old Album");
      EXPECT_EQ(tag.first_text(ItemKey::genre), "Old Genre");
      EXPECT_TRUE(tag.has_pictures()) << "the cover is gone";
    }
    const std::string comment = case_.in_place ? "Old comment" : std::string(100000, 'c');
    if (case_.tagged || !case_.in_place) {
      EXPECT_EQ(tag.first_text(ItemKey::comment), comment);
    }
    if (const auto tags = testing::mutagen_tags(copy)) {
      EXPECT_EQ((*tags)["title"], Json::array({kNewTitle}));
      if (case_.tagged) {
        EXPECT_EQ((*tags)["artist"], Json::array({"Old Artist"}));
        EXPECT_EQ((*tags)["pictures"].size(), 1u);
      }
    }
    const fs::path old_copy = answers_.path() / ("old-" + book_.filename().string());
    testing::write_file_bytes(old_copy, original_);
    if (const auto md5 = testing::audio_md5(old_copy)) {
      EXPECT_EQ(testing::audio_md5(copy), md5) << "the decoded audio changed";
    }
    fs::remove(copy);
    fs::remove(old_copy);
  }

 private:
  SaveCase case_;
  testing::TempDir dir_, answers_;
  fs::path book_;
  std::string original_;
};

class FaultedSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(FaultedSave, LeavesTheOldVersionOrTheNewOneAndSaysWhatFailed) {
  const SaveCase& c = GetParam();
  FaultedSaves saves(c);
  const fs::path& book = saves.book();
  const std::string& original = saves.original();
  const SaveRun counted = saves.save(0, "");
  ASSERT_EQ(counted.code, 0) << counted.answer;
  const std::string finished = read_file_bytes(book);
  ASSERT_NE(finished, original);
  ASSERT_TRUE(saves.leftovers().empty());
  const bool moved = std::count(counted.calls.begin(), counted.calls.end(),
                                testing::kWindowsBuild ? "MoveFileExW" : "rename") != 0;
  ASSERT_EQ(moved, !c.in_place) << "the save did not take the way this case is for";
  saves.check_new_version(finished);

  int faulted = 0, kept = 0, done = 0;
  for (std::size_t at = 1; at <= counted.calls.size(); ++at) {
    const std::string& call = counted.calls[at - 1];
    for (const Fault& fault : faults_for(call)) {
      const std::string where = "call " + std::to_string(at) + " (" + call + "), " + fault.how;
      const SaveRun run = saves.save(static_cast<long>(at), fault.how);
      ++faulted;
      // A killed save, or one whose disk went bad under it, may leave its new file for the next
      // save to remove and its journal for the next call; nothing else ever stays.
      const bool stopped = killed(run.code) || fault.how.rfind("dying:", 0) == 0;
      const std::string name = book.filename().string();
      for (const std::string& left : saves.leftovers()) {
        EXPECT_TRUE(stopped && (left == journal_name(name) || is_replacement_name(left, name)))
            << where << ": " << left << " left beside the book";
      }
      // A book that an answer leaves as neither version must be said to be so.
      if (const std::string left = read_file_bytes(book);
          run.code == 1 && left != original && left != finished) {
        EXPECT_NE(run.answer.find("may already hold the new version"), std::string::npos)
            << where << ": " << run.answer;
      }
      if (stopped) {
        const auto restored = restore_interrupted_save(path_text(book));
        ASSERT_TRUE(restored.ok()) << where << ": " << restored.error();
        EXPECT_EQ(saves.leftovers().count(journal_name(name)), 0u) << where;
      }
      const std::string now = read_file_bytes(book);
      ASSERT_TRUE(now == original || now == finished)
          << where << ": the book is neither its old version nor the new one";
      (now == original ? kept : done) += 1;
      if (run.code == 0) {
        EXPECT_EQ(now, finished) << where << ": success without the new version";
      } else if (run.code == 1) {
        EXPECT_EQ(run.answer.rfind("Failed to ", 0), 0u) << where << ": " << run.answer;
        EXPECT_EQ(run.answer.find("Internal error"), std::string::npos) << where;
        EXPECT_NE(run.answer.find(fault.says), std::string::npos) << where << ": " << run.answer;
      }
      for (const std::string& left : saves.leftovers()) saves.remove_leftover(left);
    }
  }
  RecordProperty("calls", static_cast<int>(counted.calls.size()));
  RecordProperty("saves", faulted);
  RecordProperty("kept_old", kept);
  RecordProperty("new_version", done);
  std::printf("%s: %zu calls, %d faulted saves: %d old, %d new\n", c.fixture, counted.calls.size(),
              faulted, kept, done);
}

// Books tagged with a cover of the usual size, which takes the reader several reads. Under the
// sanitizers four containers, under Wine four of them in place.
std::vector<SaveCase> cases() {
  if (testing::kWindowsBuild || testing::kSanitized) {
    std::vector<SaveCase> some;
    for (const char* fixture :
         {"covered/v24.mp3", "covered/book.m4a", "covered/book.flac", "covered/book.ogg"}) {
      some.push_back({fixture, true, true});
      if (testing::kSanitized) some.push_back({fixture, false, true});
    }
    return some;
  }
  std::vector<SaveCase> all;
  for (const char* fixture :
       {"covered/v24.mp3", "covered/stream.aac", "covered/book.wav", "covered/book.aiff",
        "covered/book.m4a", "covered/book.m4b", "covered/book.flac", "covered/book.ogg",
        "covered/book.opus", "covered/book.ape"}) {
    all.push_back({fixture, true, true});
    all.push_back({fixture, false, true});
  }
  // Without a tag to edit in place, the new one moves the audio.
  all.push_back({"bare.mp4", false, false});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Containers, FaultedSave, ::testing::ValuesIn(cases()), case_name);

// An Ogg Vorbis book whose in-place save was killed halfway through its write to the book (the
// journal written before it): the book is then neither version, its journal beside it.
class KilledInPlaceSave : public ::testing::Test {
 protected:
  void SetUp() override {
    const SaveRun counted = saves_.save(0, "");
    ASSERT_EQ(counted.code, 0) << counted.answer;
    finished_ = read_file_bytes(saves_.book());
    // The first write is the journal's, the second the book's.
    int writes = 0;
    for (std::size_t at = 1; at <= counted.calls.size() && !book_write_; ++at) {
      if (is_write(counted.calls[at - 1]) && ++writes == 2) book_write_ = static_cast<long>(at);
    }
    ASSERT_NE(book_write_, 0);
  }

  // Kills the save at its write to the book.
  void kill_the_save() {
    ASSERT_TRUE(killed(saves_.save(book_write_, "torn").code));
    const std::string now = read_file_bytes(saves_.book());
    ASSERT_TRUE(now != saves_.original() && now != finished_) << "the write was not cut short";
    ASSERT_EQ(saves_.leftovers(), std::set<std::string>{journal_name(book_name())});
  }

  std::string book_name() const { return saves_.book().filename().string(); }

  FaultedSaves saves_{{"covered/book.ogg", true, true}};
  std::string finished_;
  long book_write_ = 0;
};

// Extraction reads the old version, and the next save starts from it.
TEST_F(KilledInPlaceSave, TheNextCallPutsTheOldVersionBackBeforeItReadsTheFile) {
  kill_the_save();
  const Json metadata =
      testing::call_plugin("extract_metadata",
                           Json{{"file_path", path_text(saves_.book())}, {"extract_cover", false}})
          .json();
  EXPECT_EQ(metadata.value("title", ""), "Old Title") << metadata.dump();
  EXPECT_EQ(read_file_bytes(saves_.book()), saves_.original());
  EXPECT_TRUE(saves_.leftovers().empty());

  kill_the_save();
  const auto outcome =
      testing::write_metadata({{"file_path", path_text(saves_.book())}, {"title", kNewTitle}});
  ASSERT_EQ(outcome.result, Json({{"status", "success"}}));
  EXPECT_NE(std::find(outcome.log.begin(), outcome.log.end(),
                      "[quillmoor] Restored the old version of the file, which an interrupted "
                      "save left half written"),
            outcome.log.end());
  EXPECT_EQ(read_file_bytes(saves_.book()), finished_);
  EXPECT_TRUE(saves_.leftovers().empty());
}

// A book reached through a symbolic link in another folder: its journal lies beside the book, where
// extraction through the link looks for it too.
TEST_F(KilledInPlaceSave, TheNextCallThroughALinkFindsTheJournalBesideTheBook) {
  if (testing::kWindowsBuild) GTEST_SKIP() << "Windows keeps a journal beside the name it is given";
  kill_the_save();
  const testing::TempDir elsewhere;
  const fs::path link = elsewhere.path() / "link.ogg";
  fs::create_symlink(saves_.book(), link);
  const Json metadata =
      testing::call_plugin("extract_metadata",
                           Json{{"file_path", path_text(link)}, {"extract_cover", false}})
          .json();
  EXPECT_EQ(metadata.value("title", ""), "Old Title") << metadata.dump();
  EXPECT_EQ(read_file_bytes(saves_.book()), saves_.original());
  EXPECT_TRUE(saves_.leftovers().empty());
  EXPECT_EQ(testing::file_names_in(elsewhere.path()), std::set<std::string>{"link.ogg"});
}

// A journal restores only the file it was made for, as the killed save left it: once the book is
// another file (a copy put in its place) or holds other bytes where the save wrote, the journal
// goes unused and the book stays as it is.
TEST_F(KilledInPlaceSave, AJournalThatNoLongerFitsTheBookGoesUnused) {
  kill_the_save();
  const std::string torn = read_file_bytes(saves_.book());
  const fs::path copy = saves_.book().parent_path() / "copy";
  testing::write_file_bytes(copy, torn);
  fs::rename(copy, saves_.book());
  const auto replaced = restore_interrupted_save(path_text(saves_.book()));
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_FALSE(replaced.value());
  EXPECT_EQ(read_file_bytes(saves_.book()), torn);
  EXPECT_TRUE(saves_.leftovers().empty());

  kill_the_save();
  // Every byte other than both versions' bytes there, written over the same file.
  std::string other = read_file_bytes(saves_.book());
  for (std::size_t i = 0; i < other.size(); ++i) {
    char c = 0;
    while (c == saves_.original()[i] || c == finished_[i]) ++c;
    other[i] = c;
  }
  std::fstream(saves_.book(), std::ios::binary | std::ios::in | std::ios::out)
      .write(other.data(), static_cast<std::streamsize>(other.size()));
  const auto changed = restore_interrupted_save(path_text(saves_.book()));
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_FALSE(changed.value());
  EXPECT_EQ(read_file_bytes(saves_.book()), other);
  EXPECT_TRUE(saves_.leftovers().empty());
}

}  // namespace
}  // namespace quillmoor
