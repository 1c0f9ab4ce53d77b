#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/executable.h"
#include "platform/path_rules.h"
#include "test_support.h"
#include "tool_test_platform.h"
#include "tool_test_support.h"

namespace quillmoor {
namespace {

using testing::path_text;
using testing::stand_in_tool;
using testing::TempDir;
using testing::utf8_path;

using Arguments = std::vector<std::string>;

Arguments with_program(const std::string& program, const Arguments& arguments) {
  Arguments command{program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// What the stand-in printed: the arguments it received, as one JSON line.
Json echoed(const CapturedRun& run) { return Json::parse(run.standard_output); }

// Every argument must arrive byte for byte, whatever a shell or the Windows command-line rules
// would make of it.
TEST(Process, ArgumentsArriveUnchanged) {
  const Arguments cases[] = {
      {},
      {"plain", "-loglevel", "error"},
      {"with space", " leading", "trailing ", "two  spaces", "\ttab"},
      {"", "", "between empties", ""},
      {R"("quoted")", R"(in"side)", R"(")", R"("")", R"(a "b" c)"},
      {R"(trailing\)", R"(trailing two\\)", R"(space then \)", R"(C:\Program Files\)", R"(\)"},
      {R"(\")", R"(a\"b)", R"(a\\"b)", R"(\\server\share)", R"(back\slash)"},
      {"中文 参数", "日本語", "한국어", "Ελληνικά", "emoji 😀", "é\u00a0ü"},
      {"$HOME", "`id`", "a;b", "a|b", "a&b", "a>b", "%PATH%", "^", "*?", "!x", "'single'"},
      {"line\nbreak", "cr\rlf", "-"},
  };
  const std::string tool = stand_in_tool();
  for (const Arguments& arguments : cases) {
    const auto run = run_capturing_output(with_program(tool, arguments));
    ASSERT_TRUE(run) << Json(arguments).dump();
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_EQ(echoed(*run), Json(arguments));
  }
}

TEST(Process, ReportsTheExitCode) {
  for (const int code : {0, 1, 3, 42, 255}) {
    const auto run = run_capturing_output({stand_in_tool(), "--exit", std::to_string(code), "x"});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, code);
    EXPECT_EQ(echoed(*run), Json::array({"x"}));
  }
}

// Output far beyond any pipe buffer, with as much on standard error that nobody reads.
TEST(Process, ReadsStandardOutputToItsEnd) {
  const std::size_t size = 3 * 1024 * 1024 + 17;
  const auto run = run_capturing_output({stand_in_tool(), "--flood", std::to_string(size)});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_EQ(run->standard_output.size(), size);
  EXPECT_EQ(run->standard_output.find_first_not_of('x'), std::string::npos);
}

TEST(Process, StandardInputIsTheNullDevice) {
  const auto run = run_capturing_output({stand_in_tool(), "--stdin"});
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), 0);
}

TEST(Process, FailedStartsYieldNothing) {
  const TempDir folder;
  const std::string text_file = path_text(folder.path() / executable_file_name("not_a_program"));
  testing::write_file_bytes(utf8_path(text_file), "just text\n");
  const Arguments cases[] = {
      {},
      {""},
      {path_text(folder.path() / executable_file_name("missing"))},
      {path_text(folder.path())},
      {text_file},
      {stand_in_tool(), std::string("nul\0inside", 10)},
  };
  for (const Arguments& command : cases) {
    EXPECT_FALSE(run_capturing_output(command)) << Json(command).dump();
    EXPECT_FALSE(run_sharing_streams(command)) << Json(command).dump();
  }
}

// Long paths: 6 folders of 48 characters.
std::filesystem::path long_folder_in(const std::filesystem::path& folder) {
  std::filesystem::path deep = folder;
  for (int i = 0; i < 6; ++i) deep /= std::string(48, static_cast<char>('a' + i));
  return deep;
}

// Program paths with spaces and CJK, and a relative one taken from the working directory.
TEST(Process, ProgramPaths) {
  const TempDir folder;
  const std::filesystem::path copy = folder.path() / "工具 目录" / executable_file_name("stand in");
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(utf8_path(stand_in_tool()), copy);
  auto run = run_capturing_output({path_text(copy), "a b"});
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), Json::array({"a b"}));

  const testing::WorkingFolder working(copy.parent_path());
  run = run_capturing_output({executable_file_name("stand in"), "relative"});
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), Json::array({"relative"}));
}

// Paths of more than 260 characters, as an argument and as the program itself.
TEST(Process, LongPaths) {
  const TempDir folder;
  const std::filesystem::path copy =
      long_folder_in(folder.path()) / executable_file_name("stand_in_tool");
  ASSERT_GT(path_text(copy).size(), 300u);
  auto run = run_capturing_output({stand_in_tool(), path_text(copy)});
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), Json::array({path_text(copy)}));

  if (testing::running_under_wine())
    GTEST_SKIP() << "Wine cannot start a program from a path this long";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(utf8_path(stand_in_tool()), copy);
  run = run_capturing_output({path_text(copy), "long"});
  testing::remove_tree(path_text(folder.path()));
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), Json::array({"long"}));
}

// A child started with shared streams writes into this process's standard output: here the
// stand-in relays, so the grandchild's output lands in the pipe the stand-in was given.
TEST(Process, SharedStreamsReachTheChild) {
  const std::string tool = stand_in_tool();
  auto run = run_capturing_output({tool, "--relay", tool, "through", "the relay"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_EQ(echoed(*run), Json::array({"through", "the relay"}));

  run = run_capturing_output({tool, "--relay", tool, "--exit", "7"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 7);

  run = run_capturing_output({tool, "--relay", tool, "--stdin"});
  ASSERT_TRUE(run);
  EXPECT_EQ(echoed(*run), 0);

  run = run_capturing_output({tool, "--relay", tool + ".missing"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 99);
  EXPECT_EQ(run->standard_output, "");
}

}  // namespace
}  // namespace quillmoor
