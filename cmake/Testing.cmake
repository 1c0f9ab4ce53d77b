include(GoogleTest)

# quillmoor_add_test(NAME SOURCES... [LIBS ...] [FIXTURES ...]): one GoogleTest executable. On
# Linux each test case becomes its own ctest entry; under Wine a start costs seconds, so there the
# executable is one entry. FIXTURES names ctest fixtures (FIXTURES_SETUP tests) it needs.
function(quillmoor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QUILLMOOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests")
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_FIXTURES)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
  elseif(ARG_FIXTURES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
