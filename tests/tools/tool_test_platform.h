// What the stand-in tool and the tool tests need from the operating system: arguments exactly as
// the system split them (CommandLineToArgvW on Windows), binary standard streams, open
// descriptors, and whether Wine stands in for Windows.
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

// Removes a file or a folder with everything in it, paths longer than 260 characters included
// (the standard library of mingw-w64 cannot reach those). Errors are ignored.
void remove_tree(const std::string& path);

// True when the program runs under Wine, whose CreateProcessW cannot start a program whose full
// path passes 260 characters, whatever form it is given in.
bool running_under_wine();

}  // namespace quillmoor::testing
