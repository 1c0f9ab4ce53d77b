#include "fault_hooks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace quillmoor::testing {

// The calls themselves are seen by fault_shim.cpp, preloaded.
void install_fault_hooks() {
  if (!getenv("QUILLMOOR_FAULT_DIR")) return;
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) return;
  ::dup2(null_device, STDERR_FILENO);
  ::close(null_device);
}

}  // namespace quillmoor::testing
