/*
 * Fixes the results of the path functions as pure text operations. The Windows and POSIX variants
 * are called by name, so both sets of rules are tested on either platform. Throughout, an absent
 * result and an empty one are different answers, which is why the tables hold optional text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/path_rules.h"

namespace quillmoor {
namespace {

using MaybeText = std::optional<std::string>;

TEST(PathRules, FileNameAndExtension) {
  // Both slashes separate here, and trailing separators or "." are skipped to reach the name
  // before them. A path ending in "..", a root or a bare drive has no name.
  const std::pair<const char*, MaybeText> names[] = {
      {R"(C:\a\b.flac)", "b.flac"}, {"a/b/", "b"}, {"a/b/.", "b"},     {"a\\b\\.\\", "b"},
      {"a/..", std::nullopt},       {"", std::nullopt}, {"/", std::nullopt}, {"C:", std::nullopt},
      {R"(C:\)", std::nullopt},     {"C:x.ogg", "x.ogg"}, {"plain", "plain"},
  };
  for (const auto& [path, name] : names) {
    const auto found = file_name(path);
    EXPECT_EQ(found ? MaybeText(std::string(*found)) : std::nullopt, name) << path;
  }
  // "a." has an empty extension, while ".flac" and "flac" have none.
  const std::pair<const char*, MaybeText> extensions[] = {
      {"a.flac", "flac"}, {"a.b.OGG", "OGG"}, {".flac", std::nullopt}, {"flac", std::nullopt},
      {"..", std::nullopt}, {"a.", ""}, {"..a", "a"},
  };
  for (const auto& [name, extension] : extensions) {
    const auto found = name_extension(name);
    EXPECT_EQ(found ? MaybeText(std::string(*found)) : std::nullopt, extension) << name;
  }
  EXPECT_EQ(last_component(R"(C:\a/b\c.mp3)"), "c.mp3");
  // Unlike file_name, last_component does not skip a trailing separator.
  EXPECT_EQ(last_component("a/"), "");
}

TEST(PathRules, ParentFolders) {
  // A bare name has the empty parent, but a root has none. The root's own separator is kept, so
  // the parent of "C:\a.m4b" is "C:\" and not "C:".
  const std::pair<const char*, MaybeText> windows[] = {
      {R"(C:\books\a.m4b)", R"(C:\books)"}, {R"(C:\a.m4b)", R"(C:\)"}, {"a.m4b", ""},
      {"C:a.m4b", "C:"},                     {R"(C:\)", std::nullopt}, {"", std::nullopt},
      {"C:/books//a.m4b", "C:/books"},       {R"(\\server\share\a.m4b)", R"(\\server\share)"},
      {"/media/a.m4b", "/media"}, {"/a.m4b", "/"},
  };
  for (const auto& [path, folder] : windows) EXPECT_EQ(windows_parent_folder(path), folder) << path;
  // A backslash is an ordinary character here, so "dir\a.m4b" is a bare name with an empty parent.
  const std::pair<const char*, MaybeText> posix[] = {
      {"/media/x/a.m4b", "/media/x"}, {"/a.m4b", "/"}, {"a.m4b", ""}, {"/", std::nullopt},
      {"", std::nullopt},             {R"(dir\a.m4b)", ""}, {"x//y", "x"},
  };
  for (const auto& [path, folder] : posix) EXPECT_EQ(posix_parent_folder(path), folder) << path;
}

TEST(PathRules, Joins) {
  EXPECT_EQ(windows_join(R"(C:\books)", "cover.jpg"), R"(C:\books\cover.jpg)");
  EXPECT_EQ(windows_join(R"(C:\)", "cover.jpg"), R"(C:\cover.jpg)");
  EXPECT_EQ(windows_join("C:/x/", "cover.jpg"), "C:/x/cover.jpg");
  // No separator is added after a bare drive, because "C:\cover.jpg" would mean the drive's root
  // instead of its current folder.
  EXPECT_EQ(windows_join("C:", "cover.jpg"), "C:cover.jpg");
  EXPECT_EQ(windows_join("", "cover.jpg"), "cover.jpg");
  EXPECT_EQ(posix_join("/media/x", "cover.jpg"), "/media/x/cover.jpg");
  EXPECT_EQ(posix_join("/", "cover.jpg"), "/cover.jpg");
  EXPECT_EQ(posix_join("", "cover.jpg"), "cover.jpg");
  // The backslash does not count as a separator, so a slash is still added.
  EXPECT_EQ(posix_join(R"(a\)", "c"), R"(a\/c)");
}

}  // namespace
}  // namespace quillmoor
