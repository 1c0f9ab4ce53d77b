# Release binaries depend on the commit alone: no build folder in the debug information or in
# __FILE__, and no link time in the PE header. Not for everyday builds, whose debug information
# should name the real source files.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
