// Windows only: a book another program holds open (as a streaming ffmpeg does, sharing reading
// and writing but not deletion), and what a replaced book keeps of its old self.
#include <windows.h>
// aclapi.h and sddl.h need windows.h first.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixtures.h"
#include "test_support.h"
#include "write_test_support.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using testing::path_text;
using testing::read_file_bytes;
using testing::write_metadata;

const Json kSuccess = {{"status", "success"}};

Json moving_save(const fs::path& book) {
  return {{"file_path", path_text(book)}, {"description", std::string(100000, 'd')}};
}

// Without delete sharing the save fails before it copies anything; with it, at the move.
TEST(HeldOpenBook, OnlyAMovingSaveFailsAndSaysWhy) {
  for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                            DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    testing::TempDir dir;
    const fs::path book = dir.path() / "book.mp3";
    fs::copy_file(testing::write_fixture("long.mp3"), book);  // a new title fits its padding
    const HANDLE other =
        CreateFileW(book.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    EXPECT_EQ(write_metadata({{"file_path", path_text(book)}, {"title", "In place"}}).result,
              kSuccess)
        << share;
    const std::string before = read_file_bytes(book);
    const auto refused = write_metadata(moving_save(book));
    EXPECT_EQ(refused.result,
              Json({{"error", "Failed to save tags: the file is open in another program"}}))
        << share;
    EXPECT_EQ(read_file_bytes(book), before);
    EXPECT_EQ(testing::file_names_in(dir.path()), std::set<std::string>{"book.mp3"});

    CloseHandle(other);
    EXPECT_EQ(write_metadata(moving_save(book)).result, kSuccess) << share;
  }
}

// A rule no folder gives: one ACE, everyone may read, write and delete.
PACL everyone_may_read_and_write() {
  static SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE | DELETE;
  access.grfAccessMode = SET_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL acl = nullptr;
  SetEntriesInAclW(1, &access, nullptr, &acl);
  FreeSid(everyone);
  return acl;
}

std::string dacl_text(const fs::path& file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "(none)";
  }
  LPWSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  const std::wstring wide = text ? text : L"";
  LocalFree(text);
  LocalFree(descriptor);
  return std::string(wide.begin(), wide.end());
}

TEST(ReplacedBook, KeepsItsAttributesCreationTimeAndAccessRules) {
  testing::TempDir dir;
  const fs::path book = dir.path() / "book.m4b";
  fs::copy_file(testing::write_fixture("tail.m4b"), book);
  const HANDLE file =
      CreateFileW(book.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILE_BASIC_INFO basic{};
  basic.CreationTime.QuadPart = 130000000000000000;  // in 2012
  basic.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic)));
  CloseHandle(file);
  // Wine cannot set a creation time on Linux file systems; where it did not stick, it cannot stay.
  const auto creation_time = [&] {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(book.c_str(), GetFileExInfoStandard, &data);
    ULARGE_INTEGER time;
    time.LowPart = data.ftCreationTime.dwLowDateTime;
    time.HighPart = data.ftCreationTime.dwHighDateTime;
    return time.QuadPart;
  };
  const bool keeps_creation_times = creation_time() == 130000000000000000u;
  PACL acl = everyone_may_read_and_write();
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(book.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr),
            ERROR_SUCCESS);
  LocalFree(acl);
  const std::string rules = dacl_text(book);
  const std::string before = read_file_bytes(book);

  ASSERT_EQ(write_metadata(moving_save(book)).result, kSuccess);
  ASSERT_NE(read_file_bytes(book), before);  // replaced, not written in place
  WIN32_FILE_ATTRIBUTE_DATA now{};
  ASSERT_TRUE(GetFileAttributesExW(book.c_str(), GetFileExInfoStandard, &now));
  EXPECT_EQ(now.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
  if (keeps_creation_times) {
    EXPECT_EQ(creation_time(), 130000000000000000u);
  }
  EXPECT_EQ(dacl_text(book), rules);
}

}  // namespace
}  // namespace quillmoor
