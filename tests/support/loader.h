// The dynamic loader's own texts, for comparing with what cli prints.
#pragma once

#include <string>

namespace test {

// The text dlerror gives after dlopen(file, RTLD_NOW | RTLD_LOCAL) fails.
// Empty, with a test failure recorded, if the open succeeds.
std::string open_error(const std::string &file);

// The text dlerror gives after dlsym(library, symbol) fails.
std::string lookup_error(const std::string &library, const std::string &symbol);

// The file that a bare-name open of libvelk.so finds along this process's
// search path (an installed one, say), or empty when there is none.
std::string found_by_search();

}  // namespace test
