// The faults a fault-injection run of save_child asks for (tests/write/fault_injection_test.cpp),
// set up in the child before its save: the environment names a folder, the count of the system
// call on it that fails or ends the process, and how (tests/write/posix/fault_shim.cpp describes
// the variables). On Linux the preloaded shim does the work and this only quiets the child; on
// Windows this patches the child's imports of the file functions to do the same.
#pragma once

namespace quillmoor::testing {

// Does nothing unless QUILLMOOR_FAULT_DIR is set. Then sends the child's standard error (the
// save's log, thousands of lines over a run) to the null device, and on Windows hooks the calls.
void install_fault_hooks();

}  // namespace quillmoor::testing
