// A save in a process of its own, for the tests that kill a save on its way, fail its system calls
// or race two of them: writes one byte on standard output as the save begins, then gives BOOK the
// TITLE and a description far larger than any padding, so that the audio has to move (with --fit:
// the title alone, which fits where the old one was). Exits 0 when the save succeeded, 3 when it
// failed because another program held the book open, 1 for any other failure, which it names on
// standard error or, given ANSWER, writes into that file. Where the test asks for faults
// (fault_hooks.h), installs them first.
// Usage: save_child [--fit] BOOK TITLE [ANSWER]
// (ASCII paths: Windows passes argv in its code page)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "fault_hooks.h"
#include "write/write_metadata.h"

int main(int argc, char** argv) {
  const bool fit = argc > 1 && std::strcmp(argv[1], "--fit") == 0;
  const int first = fit ? 2 : 1;
  if (argc - first != 2 && argc - first != 3) return 2;
  quillmoor::Json params = {{"file_path", argv[first]}, {"title", argv[first + 1]}};
  if (!fit) params["description"] = std::string(100000, 'c');
  quillmoor::testing::install_fault_hooks();
  std::fputc('.', stdout);
  std::fflush(stdout);
  const quillmoor::MethodResult saved = quillmoor::handle_write_metadata(params);
  if (argc - first == 3) {
    std::ofstream(argv[first + 2], std::ios::binary) << (saved.ok() ? "" : saved.error());
  } else if (!saved.ok()) {
    std::fprintf(stderr, "save_child %s: %s\n", argv[first + 1], saved.error().c_str());
  }
  if (saved.ok()) return 0;
  return saved.error().find("open in another program") != std::string::npos ? 3 : 1;
}
