// The command-line host: parses its arguments, loads the plugin and invokes methods.
#pragma once

#include <string>
#include <vector>

namespace quillmoor_host {

// Exit codes: 0 when every call returned 0, 1 when one returned -1, 2 on a usage error or a
// library that cannot be loaded.
int host_main(const std::vector<std::string>& args);

}  // namespace quillmoor_host
