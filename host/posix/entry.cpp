#include <string>
#include <vector>

#include "host_main.h"

int main(int argc, char** argv) {
  return quillmoor_host::host_main(std::vector<std::string>(argv + 1, argv + argc));
}
