// The audio fixtures made by tests/fixtures/make_fixtures.py (tests that use them name the
// audio_fixtures ctest fixture) and the manifest that describes them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quillmoor::testing {

// The fixture folder as this test program sees it: on Windows the build machine's path through
// Wine's Z: drive.
std::filesystem::path audio_fixture_dir();

// The manifest's entries, in the order it lists them (parsed once).
const std::vector<Json>& fixture_entries();

// The entry whose "name" is `name`; throws when there is none.
const Json& fixture_entry(std::string_view name);

// A fixture's path, from its manifest name ("rules/empty_title.mp3").
std::filesystem::path fixture_path(std::string_view name);

// Copies the fixture `name` into `folder` under `file_name` (default: its own file name).
std::filesystem::path copy_fixture(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view file_name = {});

}  // namespace quillmoor::testing
