// Plugins roots below the host executable's folder. This executable is built into a folder of
// its own (host_folder/app/bin), so the layouts made around it meet no other test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tool_test_support.h"
#include "tools/tool_locator.h"

namespace quillmoor {
namespace {

using testing::call_plugin;
using testing::ToolLayout;
using testing::utf8_path;

// One layout and the path the search must return for it. The names in braces, such as {exe} and
// {tool}, are filled in by ToolLayout, and an empty expected means that nothing may be found.
struct HostCase {
  const char* name;
  std::vector<std::string> entries;
  bool initialize;  // plugin directory {root}/parent/quillmoor
  std::string expected;
};

// Where a case creates two candidates, the order of its entries has no say: "roots in order" lists
// backend/plugins first, yet expects the tool under plugins. With the executable in
// host_folder/app/bin, {exe}/../../plugins is host_folder/plugins, and the result must keep the
// dots.
const HostCase kCases[] = {
    {"plugins", {"{exe}/plugins/Brannoway/{tool}"}, false, "{exe}/plugins/Brannoway/{tool}"},
    {"backend plugins",
     {"{exe}/backend/plugins/quorstel/bin/{tool}"},
     false,
     "{exe}/backend/plugins/quorstel/bin/{tool}"},
    {"vardle backend plugins",
     {"{exe}/vardle/backend/plugins/Brannoway/{tool}"},
     false,
     "{exe}/vardle/backend/plugins/Brannoway/{tool}"},
    {"two levels up, kept as written",
     {"{exe}/../../plugins/quorstel-x/{tool}"},
     false,
     "{exe}/../../plugins/quorstel-x/{tool}"},
    {"roots in order",
     {"{exe}/backend/plugins/Brannoway/{tool}", "{exe}/plugins/quorstel/bin/{tool}"},
     false,
     "{exe}/plugins/quorstel/bin/{tool}"},
    {"before the working directory",
     {"{cwd}/plugins/Brannoway/{tool}", "{exe}/../../plugins/Brannoway/{tool}"},
     false,
     "{exe}/../../plugins/Brannoway/{tool}"},
    {"after the plugin directory",
     {"{exe}/plugins/Brannoway/{tool}", "parent/quorstel/{tool}"},
     true,
     "{root}/parent/quorstel/{tool}"},
    {"the plugins root itself is not searched",
     {"{exe}/plugins/{tool}", "{exe}/{tool}"},
     false,
     ""},
};

// Everything a case may create around the executable; none of it exists before.
const char* const kCreatedRoots[] = {"{exe}/plugins", "{exe}/backend", "{exe}/vardle",
                                     "{exe}/../../plugins", "{exe}/{tool}"};

TEST(HostFolder, PluginsRootsBelowTheExecutableFolder) {
  for (const HostCase& host_case : kCases) {
    for (const std::string_view tool : {"ffmpeg", "ffprobe"}) {
      SCOPED_TRACE(std::string(host_case.name) + " / " + std::string(tool));
      // Drops the plugin directory an earlier case set, which would otherwise be searched before
      // the executable's folder.
      testing::reset_settings();
      const ToolLayout files(tool);
      // The cleanup below deletes these roots whole, so the test must stop if one already exists
      // rather than remove files it did not make.
      for (const char* root : kCreatedRoots)
        ASSERT_FALSE(std::filesystem::exists(utf8_path(files.expand(root))));
      files.create(host_case.entries);
      if (host_case.initialize) {
        call_plugin("initialize", Json{{"plugin_path", files.expand("{root}/parent/quillmoor")}});
      }
      EXPECT_EQ(tool == "ffmpeg" ? find_ffmpeg() : find_ffprobe(),
                files.expand(host_case.expected));
      // EXPECT above does not leave the test, so a mismatch still gets here and the next round
      // finds the roots gone.
      for (const char* root : kCreatedRoots)
        std::filesystem::remove_all(utf8_path(files.expand(root)));
    }
  }
  testing::reset_settings();
}

}  // namespace
}  // namespace quillmoor
