// The diagnostic log: one line per event on the process's standard error, written in one call
// so lines from parallel requests never interleave. Dropped silently when the process has no
// standard error. Safe from any thread.
#pragma once

#include <string_view>

namespace quillmoor {

// Writes "[quillmoor] " + message + "\n".
void log_line(std::string_view message);

}  // namespace quillmoor
