// What the stand-in tool needs from its operating system: its arguments exactly as the system
// split them (CommandLineToArgvW on Windows), binary standard streams, and its open descriptors.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmoor::testing {

// The arguments after the program name, as UTF-8.
std::vector<std::string> received_arguments(int argc, char** argv);

// Standard output and error pass bytes unchanged (no CR LF translation).
void use_binary_streams();

// The descriptor numbers open in this process, or none where they cannot be listed.
std::optional<std::vector<int>> open_descriptors();

// How many descriptors or handles this process holds; none where that cannot be counted.
std::optional<std::size_t> open_handle_count();

}  // namespace quillmoor::testing
