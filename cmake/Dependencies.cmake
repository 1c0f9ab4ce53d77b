# Third-party libraries as INTERFACE targets dep::<name>. On Linux they come from Debian's
# packages; on Windows from the static build made by scripts/build-windows-deps.sh, whose prefix
# the toolchain file puts on the pkg-config and CMake search paths. TagLib is built from source
# for both (cmake/TagLib.cmake).
find_package(PkgConfig REQUIRED)
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT EXISTS "${QUILLMOOR_WINDOWS_DEPS}/.complete")
  message(FATAL_ERROR "No Windows dependency build at ${QUILLMOOR_WINDOWS_DEPS}: "
                      "run scripts/install-deps-windows.sh (or scripts/build-windows-deps.sh)")
endif()

function(quillmoor_pkg_dependency name module)
  pkg_check_modules(PC_${name} REQUIRED ${module})
  add_library(dep_${name} INTERFACE)
  if(WIN32)
    target_include_directories(dep_${name} SYSTEM INTERFACE ${PC_${name}_STATIC_INCLUDE_DIRS})
    target_compile_options(dep_${name} INTERFACE ${PC_${name}_STATIC_CFLAGS_OTHER})
    target_link_directories(dep_${name} INTERFACE ${PC_${name}_STATIC_LIBRARY_DIRS})
    target_link_libraries(dep_${name} INTERFACE ${PC_${name}_STATIC_LIBRARIES})
  else()
    target_include_directories(dep_${name} SYSTEM INTERFACE ${PC_${name}_INCLUDE_DIRS})
    target_compile_options(dep_${name} INTERFACE ${PC_${name}_CFLAGS_OTHER})
    target_link_directories(dep_${name} INTERFACE ${PC_${name}_LIBRARY_DIRS})
    target_link_libraries(dep_${name} INTERFACE ${PC_${name}_LIBRARIES})
  endif()
  add_library(dep::${name} ALIAS dep_${name})
endfunction()

quillmoor_pkg_dependency(pcre2 libpcre2-8>=10.42)
quillmoor_pkg_dependency(turbojpeg libturbojpeg)
quillmoor_pkg_dependency(png libpng>=1.6)
quillmoor_pkg_dependency(webp libwebp)
quillmoor_pkg_dependency(zlib zlib)
include(${CMAKE_CURRENT_LIST_DIR}/TagLib.cmake)

if(WIN32)
  target_compile_definitions(dep_pcre2 INTERFACE PCRE2_STATIC)
endif()
target_compile_definitions(dep_pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)

find_package(nlohmann_json 3.11 REQUIRED)
add_library(dep::json ALIAS nlohmann_json::nlohmann_json)

if(QUILLMOOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
