include(GoogleTest)

# The programs that hold tests of several threads at once (their names say Concurrent, Thread or
# Stress), and what host_scan runs: the ThreadSanitizer build makes only these.
add_custom_target(threaded_tests)

# quillmoor_add_test(NAME SOURCES... [LIBS ...] [FIXTURE name...] [THREADED]): one GoogleTest
# executable. On Linux each test case becomes its own ctest entry; under Wine a start costs
# seconds, so there the executable is one entry. FIXTURE names the ctest fixtures (such as
# audio_fixtures) the tests need; THREADED puts the program in threaded_tests.
function(quillmoor_add_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS;FIXTURE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_THREADED)
    add_dependencies(threaded_tests ${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QUILLMOOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests")
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_FIXTURE)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURE}")
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_tests)
    if(ARG_FIXTURE)
      # gtest_discover_tests passes no list as a property's value: a file that ctest reads after
      # the discovered tests sets it.
      set(fixtures_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake)
      file(WRITE ${fixtures_file} "set_tests_properties(\${${name}_tests} PROPERTIES "
                                  "FIXTURES_REQUIRED \"${ARG_FIXTURE}\")\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${fixtures_file})
    endif()
  endif()
endfunction()
