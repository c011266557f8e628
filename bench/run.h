// Runs one measured program to its end, for the instruction counts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// Runs argv (argv[0] looked up on PATH) with exactly the environment env,
// standard input and output on /dev/null, and gives what it wrote to
// standard error; nothing when it could not be started or did not exit.
std::optional<std::string> stderr_of(const std::vector<std::string> &argv,
                                     const std::vector<std::string> &env);

}  // namespace bench
