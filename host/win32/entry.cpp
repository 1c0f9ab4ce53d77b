// Windows hands arguments over in UTF-16; the host works in UTF-8 like the plugin.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_main.h"
#include "utf16.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(quillmoor_host::to_utf8(argv[i]));
  return quillmoor_host::host_main(args);
}
