// The audio and image files that tests/fixtures/make_fixtures.py makes before the tests run.
// Include only from tests whose target names the "media_fixtures" fixture.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

#ifndef QUILLMOOR_FIXTURE_DIR
#error "the test target needs QUILLMOOR_FIXTURE_DIR"
#endif

namespace quillmoor::testing {

inline std::filesystem::path media_fixture(const std::string& name) {
  return utf8_path(QUILLMOOR_FIXTURE_DIR) / name;
}

inline std::string media_fixture_bytes(const std::string& name) {
  return read_file_bytes(media_fixture(name));
}

}  // namespace quillmoor::testing
