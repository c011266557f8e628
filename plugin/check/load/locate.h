// Where velk-plugin-load is: beside the checker's own file, by the same
// relative path as installed and as built.
#pragma once

#include <string>

namespace check {

// argv0 is main's argv[0], for a system without /proc.
std::string find_helper(const char *argv0);

}  // namespace check
