// The plain TagLib loop as a program of its own, for whole-process pairs with
// `quillmoor-host --batch`: reads every file named in LIST (one path a line) as read_bench's
// TagLib side does, FileRef(path, true, Average) and the five text fields and the length, on the
// same static TagLib the library links. read_bench --batches writes such lists.
//
// Usage: taglib_loop LIST
#include <cstdio>
#include <fstream>
#include <string>

#include "side_by_side.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: taglib_loop LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  for (std::string path; std::getline(list, path);) {
    if (!path.empty()) quillmoor::bench::read_with_taglib(path);
  }
  return 0;
}
