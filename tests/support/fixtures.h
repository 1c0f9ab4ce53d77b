// Where the fixtures made by tests/fixtures/make_fixtures.py live, as this test program sees
// them (tests that read them name the audio_fixtures ctest fixture): the extraction set with
// the manifest that describes it, and the write set. Read-only after generation; the manifest
// is parsed once, on first use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quillmoor::testing {

// The folder of all fixture sets: on Windows the build machine's path through Wine's Z: drive.
std::filesystem::path fixture_root();

// The extraction set (fixture_root()/audio).
std::filesystem::path audio_fixture_dir();

// The manifest's entries, in the order it lists them (parsed once).
const std::vector<Json>& fixture_entries();

// The entry whose "name" is `name`; throws when there is none.
const Json& fixture_entry(std::string_view name);

// The entries that say what extract_metadata answers for their fields ("answers"): those of the
// tag reader's containers, or those that only ffprobe reads.
std::vector<Json> answered_entries(bool by_tag_reader);

// A fixture's path, from its manifest name ("rules/empty_title.mp3").
std::filesystem::path fixture_path(std::string_view name);

// Copies the fixture `name` into `folder` under `file_name` (default: its own file name).
std::filesystem::path copy_fixture(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view file_name = {});

// The damaged inputs kept as regression cases (tests/damaged): files that once made the library
// crash, hang or harm a file, as a fuzzer or a user found them.
std::filesystem::path damaged_input(const std::string& name);

// The files of TagLib's tests/data, taken from the source tarball the build uses
// (tests/fixtures/taglib_data.cmake).
std::filesystem::path taglib_data_dir();

// A file of the write set ("tagged.mp3", "cover.png"), and its bytes.
std::filesystem::path write_fixture(const std::string& name);
std::string write_fixture_bytes(const std::string& name);

}  // namespace quillmoor::testing
