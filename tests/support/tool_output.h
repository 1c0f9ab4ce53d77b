// Running the real ffmpeg, ffprobe and python3 from tests, to check our results with independent
// readers. Where they cannot run (Windows under Wine) the call says so and the check is skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmoor::testing {

// The standard output of `program` run with `arguments` when it exits with status 0; none when
// it cannot be run here or fails.
std::optional<std::string> tool_output(const std::string& program,
                                       const std::vector<std::string>& arguments);

}  // namespace quillmoor::testing
