// A save in a process of its own, for the tests that kill a save on its way or race two of them:
// writes one byte on standard output as the save begins, then gives BOOK the TITLE and a
// description far larger than any padding, so that the audio has to move. Exits 0 when the save
// succeeded, 3 when it failed because another program held the book open, 1 for any other
// failure, which it names on standard error. Usage: save_child BOOK TITLE (ASCII paths: Windows passes argv in its code page)
#include <cstdio>
#include <string>

#include "write/write_metadata.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const quillmoor::Json params = {
      {"file_path", argv[1]}, {"title", argv[2]}, {"description", std::string(100000, 'c')}};
  std::fputc('.', stdout);
  std::fflush(stdout);
  const quillmoor::MethodResult saved = quillmoor::handle_write_metadata(params);
  if (saved.ok()) return 0;
  std::fprintf(stderr, "save_child %s: %s\n", argv[2], saved.error().c_str());
  return saved.error().find("open in another program") != std::string::npos ? 3 : 1;
}
