#include <malloc.h>

#include <string>
#include <vector>

#include "host_main.h"

int main(int argc, char** argv) {
  // A scan reads thousands of files, each with blocks of some hundred KiB (tags, pictures). Kept
  // in the heap from one file to the next, rather than mapped and handed back each time, they
  // cost no page faults, which threads of one process wait on together.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return quillmoor_host::host_main(std::vector<std::string>(argv + 1, argv + argc));
}
