# The audio and image fixtures every test and benchmark reads: made by
# tests/fixtures/make_fixtures.py with ffmpeg and mutagen, never checked in; and TagLib's own
# test files, taken from its source tarball at test time. The extraction set lands in
# QUILLMOOR_FIXTURE_DIR/audio, the write set in .../write. The generator skips its work when its
# output is current, so running it before every test run costs little, and it works under a
# lock, so every preset of a clone shares one folder (build/fixtures): the sets are made once. It
# runs on the build machine, also for the Windows build, whose tests reach the files through
# Wine's Z: drive (tests/support/fixtures.h converts the path).

set(QUILLMOOR_FIXTURE_DIR ${PROJECT_SOURCE_DIR}/build/fixtures CACHE PATH
    "Where the fixture sets are made, shared by the builds of this source tree")
set(QUILLMOOR_FIXTURE_SCRIPT ${PROJECT_SOURCE_DIR}/tests/fixtures/make_fixtures.py)

# The first python3 that has mutagen: a pyenv or venv python ahead on PATH may lack Debian's.
if(NOT QUILLMOOR_FIXTURE_PYTHON)
  find_program(QUILLMOOR_PATH_PYTHON python3)
  foreach(candidate ${QUILLMOOR_PATH_PYTHON} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import mutagen" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(QUILLMOOR_FIXTURE_PYTHON ${candidate} CACHE FILEPATH "python3 with mutagen, for fixtures")
      break()
    endif()
  endforeach()
endif()
if(NOT QUILLMOOR_FIXTURE_PYTHON)
  message(FATAL_ERROR "The audio fixtures need python3 with mutagen (Debian: python3-mutagen)")
endif()

# quillmoor_add_fixture_generation(): the ctest entry that makes the fixtures; tests that read
# them name "audio_fixtures" (quillmoor_add_test's FIXTURE) so ctest runs it first.
function(quillmoor_add_fixture_generation)
  add_test(NAME make_audio_fixtures
           COMMAND ${QUILLMOOR_FIXTURE_PYTHON} ${QUILLMOOR_FIXTURE_SCRIPT} ${QUILLMOOR_FIXTURE_DIR})
  set_tests_properties(make_audio_fixtures PROPERTIES FIXTURES_SETUP audio_fixtures)
  # TagLib's own test files (damaged ones among them, from many taggers), from the tarball TagLib
  # is built from, into QUILLMOOR_FIXTURE_DIR/taglib-data, as part of the same ctest fixture.
  add_test(NAME extract_taglib_data
           COMMAND ${CMAKE_COMMAND}
                   -DTARBALL=${PROJECT_SOURCE_DIR}/.cache/taglib/taglib_${QUILLMOOR_TAGLIB_VERSION}.orig.tar.gz
                   -DOUT=${QUILLMOOR_FIXTURE_DIR}/taglib-data
                   -P ${PROJECT_SOURCE_DIR}/tests/fixtures/taglib_data.cmake)
  set_tests_properties(extract_taglib_data PROPERTIES FIXTURES_SETUP audio_fixtures)
endfunction()
