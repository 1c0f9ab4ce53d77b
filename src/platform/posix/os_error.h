// The text of an errno value, for failure messages. Thread-safe.
#pragma once

#include <string>

namespace quillmoor {

std::string os_error_text(int error);

}  // namespace quillmoor
