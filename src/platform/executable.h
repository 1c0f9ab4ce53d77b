// The running program and executable file names. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// The full path of the host process's executable (not of this library); none when it cannot be
// obtained as UTF-8 text.
std::optional<std::string> host_executable_path();

// The file name of an executable with the given base name: "ffmpeg.exe" on Windows, "ffmpeg"
// elsewhere.
std::string executable_file_name(std::string_view base_name);

}  // namespace quillmoor
