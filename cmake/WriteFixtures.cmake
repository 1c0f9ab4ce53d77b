# The audio and image files the tag-writing tests and benchmarks start from: made by
# tests/write/make_write_fixtures.py with ffmpeg and mutagen on the build machine before the
# tests that name the fixture "write_fixtures" run (also for the Windows build, whose tests read
# them under Wine through its Z: drive). The generator skips its work when its output is current.
include(${CMAKE_CURRENT_LIST_DIR}/AudioFixtures.cmake)  # QUILLMOOR_FIXTURE_PYTHON: python3 with mutagen
set(QUILLMOOR_WRITE_FIXTURE_BUILD_DIR ${PROJECT_BINARY_DIR}/fixtures/write)
add_test(NAME write_fixtures
  COMMAND ${QUILLMOOR_FIXTURE_PYTHON} ${PROJECT_SOURCE_DIR}/tests/write/make_write_fixtures.py
          ${QUILLMOOR_WRITE_FIXTURE_BUILD_DIR})
set_tests_properties(write_fixtures PROPERTIES FIXTURES_SETUP write_fixtures)
if(CMAKE_CROSSCOMPILING)
  set(QUILLMOOR_WRITE_FIXTURE_DIR "Z:${QUILLMOOR_WRITE_FIXTURE_BUILD_DIR}")
else()
  set(QUILLMOOR_WRITE_FIXTURE_DIR ${QUILLMOOR_WRITE_FIXTURE_BUILD_DIR})
endif()

# Gives a test target the fixture folder, the python3 with mutagen and the tag reader script.
function(quillmoor_use_write_fixtures target)
  target_compile_definitions(${target} PRIVATE
    QUILLMOOR_WRITE_FIXTURE_DIR="${QUILLMOOR_WRITE_FIXTURE_DIR}"
    QUILLMOOR_PYTHON3="${QUILLMOOR_FIXTURE_PYTHON}"
    QUILLMOOR_READ_TAGS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/write/read_tags.py")
endfunction()
