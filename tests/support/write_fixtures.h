// The audio and image files that tests/write/make_write_fixtures.py makes before the tests run.
// Include only from tests whose target names the "write_fixtures" fixture.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

#ifndef QUILLMOOR_WRITE_FIXTURE_DIR
#error "the test target needs QUILLMOOR_WRITE_FIXTURE_DIR"
#endif

namespace quillmoor::testing {

inline std::filesystem::path write_fixture(const std::string& name) {
  return utf8_path(QUILLMOOR_WRITE_FIXTURE_DIR) / name;
}

inline std::string write_fixture_bytes(const std::string& name) {
  return read_file_bytes(write_fixture(name));
}

}  // namespace quillmoor::testing
