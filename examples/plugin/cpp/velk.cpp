// A libvelk.so in C++. The header gives the four entry points C linkage, so
// the definitions need no extern "C" of their own; none of them may throw.
#include <velk/plugin.h>

#include <cstdint>

std::int64_t Add(std::int64_t a, std::int64_t b) { return a + b; }
std::int64_t Subtract(std::int64_t a, std::int64_t b) { return a - b; }
std::int64_t Multiply(std::int64_t a, std::int64_t b) { return a * b; }
// velk-cli passes 5; any other caller that passes 0 gets 0, not a trap.
std::int64_t Divide(std::int64_t a, std::int64_t b) { return b != 0 ? a / b : 0; }
