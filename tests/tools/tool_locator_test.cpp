/*
 * Lays out folders and files on disk, sets the plugin directory or the ffmpeg path through plugin
 * calls, and compares the path the locator returns with the one expected. The cases fix the search
 * order: the plugin's own folder, provider folders beside it, the plugins roots around the working
 * directory, then the bare name in the working directory. A configured ffmpeg path replaces this
 * search for ffmpeg alone. Settings outlast a call, so they must be reset before a case relies on
 * their absence.
 */
#include "tools/tool_locator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_test_support.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::ToolLayout;
using testing::utf8_path;

// Empties the settings around each test, as a freshly loaded library has them.
class ToolLocator : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_settings(); }
  void TearDown() override { testing::reset_settings(); }

  // As in configure, a failed ASSERT ends this helper but not the test, which goes on without the
  // directory set.
  static void initialize(const std::string& plugin_path) {
    ASSERT_EQ(call_plugin("initialize", Json{{"plugin_path", plugin_path}}).code, 0);
  }
  static void configure(const std::string& ffmpeg_path) {
    ASSERT_EQ(call_plugin("configure", Json{{"ffmpeg_path", ffmpeg_path}}).code, 0);
  }
};

std::string find_tool(std::string_view tool) {
  return tool == "ffmpeg" ? find_ffmpeg() : find_ffprobe();
}

// A case creates its entries, initializes the plugin if plugin_dir is given, and expects one path.
// The working directory is work/a/b below the root, so {cwd}/../../plugins is work/plugins. The
// text of the result counts, not just the file it names: the dots stay, and a relative plugin
// directory gives a relative result.
struct LayoutCase {
  const char* name;
  std::vector<std::string> entries;       // below the root; "/" at the end makes a folder
  std::optional<std::string> plugin_dir;  // none: initialize is never called
  std::string expected;                   // "" when nothing is to be found
};

// Five folders of 50 characters: every path below passes 260 characters.
const std::string kLong = std::string(50, 'k') + "/" + std::string(50, 'l') + "/" +
                          std::string(50, 'm') + "/" + std::string(50, 'n') + "/" +
                          std::string(50, 'o');

// With two candidates a case shows which one wins; with one, how far the search reaches. A
// provider folder's name begins with Brannoway or quorstel in exactly that letter case, so
// "quorstel-7.1 win64" counts while "brannoway" and "xquorstel" do not. In it the tool is looked
// for at the top, then in bin, and no deeper. A provider without the tool does not end the search,
// which moves on to the next entry and then the next root. Existence is enough, so a folder with
// the tool's name is returned too.
const LayoutCase kLayouts[] = {
    {"own folder first",
     {"parent/quillmoor/{tool}", "parent/Brannoway/{tool}", "work/a/b/plugins/quorstel/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/quillmoor/{tool}"},
    {"provider with only bin",
     {"parent/Brannoway/bin/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/Brannoway/bin/{tool}"},
    {"provider top before its bin",
     {"parent/Brannoway/{tool}", "parent/Brannoway/bin/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/Brannoway/{tool}"},
    {"prefix followed by more",
     {"parent/quorstel-7.1 win64/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/quorstel-7.1 win64/{tool}"},
    {"names that only look alike",
     {"parent/brannoway/{tool}", "parent/Quorste/{tool}", "parent/xquorstel/{tool}",
      "parent/ Brannoway/{tool}"},
     "{root}/parent/quillmoor",
     ""},
    {"prefixes in other letter case",
     {"parent/BRANNOWAY/bin/{tool}", "parent/Quorstel/{tool}"},
     "{root}/parent/quillmoor",
     ""},
    {"plain file named like a provider",
     {"parent/Brannoway", "parent/quorstel/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/quorstel/{tool}"},
    {"provider without the tool, next entry",
     {"parent/Brannoway1/", "parent/Brannoway2/bin/{tool}"},
     "{root}/parent/quillmoor",
     "{root}/parent/Brannoway2/bin/{tool}"},
    {"provider without the tool, next root",
     {"parent/Brannoway/bin/", "work/a/b/plugins/quorstel/{tool}"},
     "{root}/parent/quillmoor",
     "{cwd}/plugins/quorstel/{tool}"},
    {"working directory plugins",
     {"work/a/b/plugins/Brannoway/{tool}"},
     "{root}/parent/quillmoor",
     "{cwd}/plugins/Brannoway/{tool}"},
    {"working directory backend plugins",
     {"work/a/b/backend/plugins/Brannoway/bin/{tool}"},
     std::nullopt,
     "{cwd}/backend/plugins/Brannoway/bin/{tool}"},
    {"working directory vardle backend plugins",
     {"work/a/b/vardle/backend/plugins/quorstel/{tool}"},
     std::nullopt,
     "{cwd}/vardle/backend/plugins/quorstel/{tool}"},
    {"working directory two levels up",
     {"work/plugins/quorstel/{tool}"},
     std::nullopt,
     "{cwd}/../../plugins/quorstel/{tool}"},
    {"roots in order",
     {"work/a/b/backend/plugins/Brannoway/{tool}", "work/a/b/plugins/quorstel/bin/{tool}"},
     std::nullopt,
     "{cwd}/plugins/quorstel/bin/{tool}"},
    {"roots in order, deeper ones",
     {"work/plugins/Brannoway/{tool}", "work/a/b/vardle/backend/plugins/Brannoway/{tool}"},
     std::nullopt,
     "{cwd}/vardle/backend/plugins/Brannoway/{tool}"},
    {"places never searched",
     {"parent/quillmoor/bin/{tool}", "parent/{tool}", "parent/Brannoway/x/{tool}",
      "parent/Brannoway/bin/bin/{tool}", "work/a/b/plugins/{tool}", "work/a/b/bin/{tool}",
      "work/a/b/plugins/x/Brannoway/{tool}"},
     "{root}/parent/quillmoor",
     ""},
    {"the other tool only",
     {"parent/quillmoor/{other}", "parent/Brannoway/{other}"},
     "{root}/parent/quillmoor",
     ""},
    {"bare name in the working directory",
     {"work/a/b/{tool}"},
     "{root}/parent/quillmoor",
     "{tool}"},
    {"roots before the bare name",
     {"work/a/b/{tool}", "work/a/b/plugins/Brannoway/{tool}"},
     std::nullopt,
     "{cwd}/plugins/Brannoway/{tool}"},
    {"a folder counts as found",
     {"parent/quillmoor/{tool}/"},
     "{root}/parent/quillmoor",
     "{root}/parent/quillmoor/{tool}"},
    {"a folder counts in a provider too",
     {"parent/Brannoway/bin/{tool}/"},
     "{root}/parent/quillmoor",
     "{root}/parent/Brannoway/bin/{tool}"},
    {"never initialized", {"parent/quillmoor/{tool}", "parent/Brannoway/{tool}"}, std::nullopt, ""},
    {"never initialized, working directory roots",
     {"parent/quillmoor/{tool}", "work/a/b/plugins/Brannoway/{tool}"},
     std::nullopt,
     "{cwd}/plugins/Brannoway/{tool}"},
    {"plugin directory with a trailing separator",
     {"parent/Brannoway/{tool}"},
     "{root}/parent/quillmoor/",
     "{root}/parent/Brannoway/{tool}"},
    {"relative plugin directory", {"work/a/b/quillmoor/{tool}"}, "quillmoor", "quillmoor/{tool}"},
    {"relative plugin directory with a parent",
     {"work/a/b/x/Brannoway/bin/{tool}"},
     "x/quillmoor",
     "x/Brannoway/bin/{tool}"},
    {"plugin directory whose parent is missing",
     {"parent/Brannoway/{tool}"},
     "{root}/missing/quillmoor",
     ""},
    {"long paths",
     {kLong + "/parent/Brannoway/bin/{tool}"},
     "{root}/" + kLong + "/parent/quillmoor",
     "{root}/" + kLong + "/parent/Brannoway/bin/{tool}"},
    {"long paths, own folder",
     {kLong + "/parent/quillmoor/{tool}"},
     "{root}/" + kLong + "/parent/quillmoor",
     "{root}/" + kLong + "/parent/quillmoor/{tool}"},
    {"names in Chinese with spaces",
     {"书库 目录/Brannoway 工具/bin/{tool}"},
     "{root}/书库 目录/插件 quillmoor",
     "{root}/书库 目录/Brannoway 工具/bin/{tool}"},
};

// find_ffmpeg searches like find_ffprobe while nothing is configured.
TEST_F(ToolLocator, FindsTheFirstCandidateInOrder) {
  for (const LayoutCase& layout : kLayouts) {
    for (const std::string_view tool : {"ffmpeg", "ffprobe"}) {
      SCOPED_TRACE(std::string(layout.name) + " / " + std::string(tool));
      const ToolLayout files(tool);
      files.create(layout.entries);
      // Without this, a case with no plugin_dir would still search the directory set by the case
      // before it.
      testing::reset_settings();
      if (layout.plugin_dir) initialize(files.expand(*layout.plugin_dir));
      EXPECT_EQ(find_tool(tool), files.expand(layout.expected));
      // search_tool has to agree with both find functions here because no ffmpeg path is
      // configured.
      EXPECT_EQ(search_tool(tool), files.expand(layout.expected));
    }
  }
}

// Links are followed: a linked provider folder or tool counts, a broken link does not.
TEST_F(ToolLocator, FollowsLinks) {
  const ToolLayout files("ffprobe");
  files.create({"target/bin/{tool}", "real/{tool}", "parent/quillmoor/"});
  const auto at = [&](const char* pattern) { return utf8_path(files.expand(pattern)); };
  std::error_code error;
  // The provider folder is itself a link, so the tool is reached as Brannoway/bin/{tool} although
  // it lies in target/bin.
  std::filesystem::create_directory_symlink(at("{root}/target"), at("{root}/parent/Brannoway"),
                                            error);
  // Some systems refuse symbolic links to ordinary users, so the first one made decides whether
  // the test can run.
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  // Points at nothing: the name is there in the plugin's own folder, first in the order, yet it
  // must be passed over for the provider.
  std::filesystem::create_symlink(at("{root}/nowhere/{tool}"), at("{root}/parent/quillmoor/{tool}"),
                                  error);
  ASSERT_FALSE(error) << error.message();
  initialize(files.expand("{root}/parent/quillmoor"));
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/parent/Brannoway/bin/{tool}"));

  // Removes the link alone, as remove does not follow it, and frees the name for one that leads to
  // a real file.
  std::filesystem::remove(at("{root}/parent/quillmoor/{tool}"));
  std::filesystem::create_symlink(at("{root}/real/{tool}"), at("{root}/parent/quillmoor/{tool}"),
                                  error);
  ASSERT_FALSE(error) << error.message();
  // There is no initialize in between: the lookup has to look at the disk again, and the plugin's
  // own folder now wins over the provider.
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/parent/quillmoor/{tool}"));
}

// A configured path is handed back as it is, whether or not anything is there, and only to
// find_ffmpeg: ffprobe is never looked for next to it.
TEST_F(ToolLocator, ConfiguredFfmpegIsReturnedUnchanged) {
  const ToolLayout files("ffmpeg");
  // Both tools sit in the plugin's folder, so a fallback to the search would show up as a
  // different path.
  files.create({"parent/quillmoor/{tool}", "parent/quillmoor/{other}"});
  initialize(files.expand("{root}/parent/quillmoor"));
  const std::string configured[] = {
      files.expand("{root}/nowhere/ffmpeg"),
      "  ffmpeg  ",
      R"(C:\中文 目录\ff"mpeg)",
      "relative/ffmpeg",
      "ffmpeg",
  };
  for (const std::string& path : configured) {
    configure(path);
    EXPECT_EQ(find_ffmpeg(), path);
    // {other} is ffprobe in a layout made for ffmpeg; it keeps coming from the plugin's folder
    // whatever is configured.
    EXPECT_EQ(find_ffprobe(), files.expand("{root}/parent/quillmoor/{other}"));
  }
}

TEST_F(ToolLocator, ConfiguredEmptyTextMeansNotFound) {
  const ToolLayout files("ffmpeg");
  files.create({"parent/quillmoor/{tool}", "parent/quillmoor/{other}", "work/a/b/{tool}"});
  initialize(files.expand("{root}/parent/quillmoor"));
  // Shows first that the search would succeed, so the empty result below comes from the setting.
  EXPECT_EQ(find_ffmpeg(), files.expand("{root}/parent/quillmoor/{tool}"));
  configure("");
  EXPECT_EQ(find_ffmpeg(), "");
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/parent/quillmoor/{other}"));
  EXPECT_EQ(call_plugin("get_stream_url", Json{{"file_path", "a.m4b"}}).json(),
            Json({{"error", "FFmpeg not found in plugin directory"}}));
}

// Each lookup reads the settings afresh: the latest initialize decides.
TEST_F(ToolLocator, InitializeTwice) {
  const ToolLayout files("ffprobe");
  // The entries leave out two/quillmoor: an existing parent is enough for the provider beside it
  // to be found.
  files.create({"one/quillmoor/{tool}", "two/Brannoway/{tool}"});
  initialize(files.expand("{root}/one/quillmoor"));
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/one/quillmoor/{tool}"));
  initialize(files.expand("{root}/two/quillmoor"));
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/two/Brannoway/{tool}"));
  // A null path is accepted with code 0 but leaves the former directory in force.
  ASSERT_EQ(call_plugin("initialize", Json{{"plugin_path", nullptr}}).code, 0);
  EXPECT_EQ(find_ffprobe(), files.expand("{root}/two/Brannoway/{tool}"));
}

}  // namespace
}  // namespace quillmoor
