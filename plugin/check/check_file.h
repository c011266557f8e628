// One file, all the checks, its lines printed.
#pragma once

#include <string>

#include "load.h"

namespace check {

// Exit statuses, as velk-plugin-check(1) gives them.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// which, when not null, is the loader's answer for the bare name: a file
// it is not gets an error.
int check_file(const std::string &file, const LoadResult *which);

// Prints the file velk-cli would open now, or the loader's words.
int print_which(const LoadResult &which);

}  // namespace check
