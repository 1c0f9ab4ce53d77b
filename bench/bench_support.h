// What the benchmarks share: running a program without a shell, and the audio fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmoor::bench {

enum class ChildErrors { inherit, drop };

// Runs a program to its end without a shell, standard input from the null device; its standard
// output is read whole into `out` when given, else dropped. Returns its exit code, -1 when it
// did not exit normally; throws when it cannot be started.
int run(const std::vector<std::string>& args, std::string* out = nullptr,
        ChildErrors errors = ChildErrors::inherit);

// The audio fixtures, made (or found current) by make_fixtures.py on first use.
const std::filesystem::path& fixture_dir();

}  // namespace quillmoor::bench
