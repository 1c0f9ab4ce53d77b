# The release packages, made by CPack (scripts/package.sh runs it): per platform one archive with
# the stripped library, the host, the header, the integrator's README, quillmoor's licence and the
# third-party notices (component "runtime"), and one with the library's debug information (component "debug"). Both
# unpack into the same folder, where a debugger finds the debug file by the library's
# gnu-debuglink.
if(WIN32)
  set(_platform windows)
  set(_generator ZIP)
  set(_library_file quillmoor.dll)
else()
  set(_platform linux)
  set(_generator TGZ)
  set(_library_file libquillmoor.so.${PROJECT_VERSION})  # the file behind the soname's links
endif()
set(QUILLMOOR_PACKAGE_NAME quillmoor-${PROJECT_VERSION}-${_platform}-x64)
set(_library $<TARGET_FILE:quillmoor>)
set(_debug_file ${PROJECT_BINARY_DIR}/bin/${_library_file}.debug)

# The build keeps the whole library, for tests and debuggers; its debug information is also
# written beside it, for the debug archive and the stripped copy's link. objcopy and strip stamp
# a PE file they write with SOURCE_DATE_EPOCH, or else the time of day: 0 keeps the header as the
# linker wrote it (--no-insert-timestamp). ELF files have no such stamp.
add_custom_command(OUTPUT ${_debug_file}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY} --only-keep-debug ${_library} ${_debug_file}
  DEPENDS quillmoor VERBATIM)
add_custom_target(quillmoor_debug_file ALL DEPENDS ${_debug_file})

# Each linked library: its name, where its licence texts come from (a licence folder of our own
# dependency builds, or deb:PACKAGE), how it is linked, which licences its texts name only by a
# Debian path are given in full (NAME) or left out as covering nothing linked (-NAME), and the
# patches its build applied. TagLib is our own static build on both platforms, with the fixes
# cmake/TagLib.cmake applies. Left out, from the Debian copyright files: libpng's GPL-2 and
# Apache-2.0 (contrib/gregbook, contrib/oss-fuzz, the Debian packaging), libwebp's Apache-2.0 (the
# Debian packaging), mingw-w64's LGPL-2, LGPL-2.1, GPL-2 and GPL-3 (headers of interfaces the
# library does not use, stdarg.h's macros, winpthreads' tests, the tools, the Debian packaging)
# and GCC's GPL-2, Artistic, GFDL-1.2 and LGPL-3 (the D and newlib sources, the manuals). GCC's
# GPL-3 is given: libgcc and libstdc++ are under it, with the runtime library exception.
set(_static "statically")
set(_header_only "compiled in (a header-only library)")
file(GLOB _taglib_patch_files ${PROJECT_SOURCE_DIR}/cmake/taglib-patches/*.patch)
list(JOIN _taglib_patch_files "|" _taglib_patches)
set(_taglib "TagLib|${QUILLMOOR_TAGLIB_PREFIX}/share/licenses/taglib|${_static}||${_taglib_patches}")
set(_libpng_unlinked "-GPL-2,-Apache-2.0")
set(_libwebp_unlinked "-Apache-2.0")
if(WIN32)
  set(_licences ${QUILLMOOR_WINDOWS_DEPS}/share/licenses)
  set(_notices
    "${_taglib}"
    "PCRE2|${_licences}/pcre2|${_static}|"
    "libjpeg-turbo|${_licences}/libjpeg-turbo|${_static}|"
    "libpng|${_licences}/libpng1.6|${_static}|${_libpng_unlinked}"
    "libwebp|${_licences}/libwebp|${_static}|${_libwebp_unlinked}"
    "zlib|${_licences}/zlib|${_static}|"
    "nlohmann/json|${_licences}/nlohmann-json3|${_header_only}|"
    "mingw-w64 runtime and winpthreads|deb:mingw-w64-x86-64-dev|${_static}|-LGPL-2,-LGPL-2.1,-GPL-2,-GPL-3"
    "GCC runtime (libgcc, libstdc++)|deb:gcc-mingw-w64-x86-64-posix-runtime|${_static}|GPL-3,-GPL-2,-Artistic,-GFDL-1.2,-LGPL-3")
else()
  set(_shared "dynamically, to the system's shared library")
  set(_notices
    "${_taglib}"
    "PCRE2|deb:libpcre2-8-0|${_shared}|"
    "libjpeg-turbo|deb:libturbojpeg0|${_shared}|"
    "libpng|deb:libpng16-16|${_shared}|${_libpng_unlinked}"
    "libwebp|deb:libwebp7|${_shared}|${_libwebp_unlinked}"
    "zlib|deb:zlib1g|${_shared}|"
    "nlohmann/json|deb:nlohmann-json3-dev|${_header_only}|")
endif()
set(_notices_file ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${_notices_file}
  COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/third-party-notices.sh ${_notices_file}
          "Third-party notices for quillmoor ${PROJECT_VERSION} (${_platform}-x64): the libraries in ${_library_file}"
          ${_notices}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/third-party-notices.sh ${_taglib_patch_files}
          ${PROJECT_SOURCE_DIR}/packaging/notices/TagLib.txt
          ${PROJECT_SOURCE_DIR}/packaging/notices/libjpeg-turbo.txt
  VERBATIM)
add_custom_target(quillmoor_notices ALL DEPENDS ${_notices_file})

# Archives hold the same modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Hosts load the DLL at run time, so its import library stays out of the packages.
install(TARGETS quillmoor quillmoor-host
  RUNTIME DESTINATION . COMPONENT runtime
  LIBRARY DESTINATION . COMPONENT runtime
  ARCHIVE DESTINATION lib COMPONENT import-library EXCLUDE_FROM_ALL)
# The archive's library is stripped and names its debug file; the host is stripped whole.
set(_run "execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0")
set(_staged "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}")
install(CODE "
  ${_run} ${CMAKE_STRIP} --strip-unneeded \"${_staged}/${_library_file}\" COMMAND_ERROR_IS_FATAL ANY)
  ${_run} ${CMAKE_OBJCOPY} \"--add-gnu-debuglink=${_debug_file}\" \"${_staged}/${_library_file}\"
          COMMAND_ERROR_IS_FATAL ANY)
  ${_run} ${CMAKE_STRIP} --strip-all \"${_staged}/$<TARGET_FILE_NAME:quillmoor-host>\" COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/quillmoor/plugin.h DESTINATION include/quillmoor
        COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${_notices_file}
        DESTINATION . COMPONENT runtime)
install(FILES ${_debug_file} DESTINATION . COMPONENT debug)

set(CPACK_GENERATOR ${_generator})
set(CPACK_PACKAGE_NAME quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${QUILLMOOR_PACKAGE_NAME})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime debug)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_RUNTIME_FILE_NAME ${QUILLMOOR_PACKAGE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${QUILLMOOR_PACKAGE_NAME}-debug)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageTimes.cmake)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
