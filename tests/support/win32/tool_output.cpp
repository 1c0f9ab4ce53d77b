#include "tool_output.h"

namespace quillmoor::testing {

// The tests run under Wine, where the build machine's Linux tools cannot be started.
std::optional<std::string> tool_output(const std::string&, const std::vector<std::string>&) {
  return std::nullopt;
}

}  // namespace quillmoor::testing
