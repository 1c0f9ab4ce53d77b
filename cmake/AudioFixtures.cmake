# The audio fixtures that tests and benchmarks read: made by tests/fixtures/make_fixtures.py with
# ffmpeg and mutagen into the build tree, never checked in. The generator skips its work when its
# output is current, so running it before every test run costs little.

set(QUILLMOOR_AUDIO_FIXTURE_DIR ${PROJECT_BINARY_DIR}/fixtures/audio)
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
