# TagLib, built from Debian trixie's upstream tarball (fetched and checked by
# scripts/fetch-taglib-source.sh) as a static, position-independent library with this build's own
# compiler and flags, so the sanitizer and fuzz builds instrument TagLib as well as our code. Each
# distinct build lives in .cache/taglib/<key>, keyed by the tarball, the compiler, the flags, the
# Windows dependency prefix and this file, so every preset and every later configure reuses it.
# Defines dep::taglib.
set(QUILLMOOR_TAGLIB_VERSION 2.0.2)
set(_taglib_cache ${PROJECT_SOURCE_DIR}/.cache/taglib)
set(_taglib_tarball ${_taglib_cache}/taglib_${QUILLMOOR_TAGLIB_VERSION}.orig.tar.gz)
if(NOT EXISTS ${_taglib_tarball})
  message(FATAL_ERROR "No TagLib source at ${_taglib_tarball}: run scripts/install-deps-linux.sh "
                      "(or scripts/fetch-taglib-source.sh)")
endif()

# Always optimised and without TagLib's debug output (stderr belongs to our log); the build's own
# flags add the sanitizers.
set(_taglib_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
file(SHA256 ${_taglib_tarball} _taglib_source_hash)
# Our fixes to TagLib, each with its reason at the top.
file(GLOB _taglib_patches ${CMAKE_CURRENT_LIST_DIR}/taglib-patches/*.patch)
find_program(_taglib_patch_tool patch REQUIRED)
set(_taglib_recipe_hash "")
foreach(recipe ${CMAKE_CURRENT_LIST_FILE} ${_taglib_patches})
  file(SHA256 ${recipe} hash)
  string(APPEND _taglib_recipe_hash ${hash})
endforeach()
set(_taglib_toolchain_hash "")
if(CMAKE_TOOLCHAIN_FILE)
  file(SHA256 ${CMAKE_TOOLCHAIN_FILE} _taglib_toolchain_hash)
endif()
set(_taglib_zlib "")
if(WIN32)
  file(REAL_PATH ${QUILLMOOR_WINDOWS_DEPS} _taglib_zlib)
endif()
string(SHA256 _taglib_key "${_taglib_source_hash} ${_taglib_recipe_hash} ${_taglib_toolchain_hash}
  ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION} ${_taglib_flags} ${_taglib_zlib}")
string(SUBSTRING ${_taglib_key} 0 16 _taglib_key)
set(QUILLMOOR_TAGLIB_PREFIX ${_taglib_cache}/${_taglib_key})

function(quillmoor_build_taglib)
  file(LOCK ${_taglib_cache}/.lock GUARD FUNCTION)  # presets configured at once build it once
  if(EXISTS ${QUILLMOOR_TAGLIB_PREFIX}/.complete)
    return()
  endif()
  message(STATUS "Building TagLib ${QUILLMOOR_TAGLIB_VERSION} into ${QUILLMOOR_TAGLIB_PREFIX}")
  set(work ${_taglib_cache}/.work-${_taglib_key})
  file(REMOVE_RECURSE ${work} ${QUILLMOOR_TAGLIB_PREFIX})
  file(ARCHIVE_EXTRACT INPUT ${_taglib_tarball} DESTINATION ${work})
  set(source ${work}/taglib-${QUILLMOOR_TAGLIB_VERSION})
  foreach(patch ${_taglib_patches})
    execute_process(COMMAND ${_taglib_patch_tool} -p1 -i ${patch} WORKING_DIRECTORY ${source}
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot apply ${patch} to TagLib")
    endif()
  endforeach()
  set(toolchain "")
  if(CMAKE_TOOLCHAIN_FILE)
    set(toolchain --toolchain ${CMAKE_TOOLCHAIN_FILE} -DQUILLMOOR_WINDOWS_DEPS=${QUILLMOOR_WINDOWS_DEPS})
  endif()
  set(configure -S ${source} -B ${work}/build -G Ninja ${toolchain}
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=${_taglib_flags}
      -DCMAKE_INSTALL_PREFIX=${QUILLMOOR_TAGLIB_PREFIX} -DCMAKE_INSTALL_LIBDIR=lib
      -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DVISIBILITY_HIDDEN=ON
      -DBUILD_BINDINGS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DWITH_ZLIB=ON
      -Dutf8cpp_INCLUDE_DIR=/usr/include/utf8cpp)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  foreach(step configure build install)
    if(step STREQUAL "configure")
      set(arguments ${configure})
    elseif(step STREQUAL "build")
      set(arguments --build ${work}/build -j ${jobs})
    else()
      set(arguments --install ${work}/build)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} ${arguments} OUTPUT_FILE ${work}/${step}.log
                    ERROR_FILE ${work}/${step}.log RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "TagLib's ${step} step failed; see ${work}/${step}.log")
    endif()
  endforeach()
  # The licence texts go with the build, for the release notices.
  file(INSTALL ${source}/COPYING.LGPL ${source}/COPYING.MPL
       DESTINATION ${QUILLMOOR_TAGLIB_PREFIX}/share/licenses/taglib)
  file(WRITE ${QUILLMOOR_TAGLIB_PREFIX}/share/licenses/taglib/VERSION "${QUILLMOOR_TAGLIB_VERSION}\n")
  file(REMOVE_RECURSE ${work})
  file(TOUCH ${QUILLMOOR_TAGLIB_PREFIX}/.complete)
endfunction()
quillmoor_build_taglib()

add_library(dep_taglib INTERFACE)
target_include_directories(dep_taglib SYSTEM INTERFACE ${QUILLMOOR_TAGLIB_PREFIX}/include
                                                    ${QUILLMOOR_TAGLIB_PREFIX}/include/taglib)
target_compile_definitions(dep_taglib INTERFACE TAGLIB_STATIC)
target_link_libraries(dep_taglib INTERFACE ${QUILLMOOR_TAGLIB_PREFIX}/lib/libtag.a dep::zlib)
add_library(dep::taglib ALIAS dep_taglib)
