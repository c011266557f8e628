// The four entry points defined against velk/plugin.h alone, as C++ code
// writes the types: std::int64_t comes with the header.
#include <velk/plugin.h>

std::int64_t Add(std::int64_t a, std::int64_t b) { return a + b; }
std::int64_t Subtract(std::int64_t a, std::int64_t b) { return a - b; }
std::int64_t Multiply(std::int64_t a, std::int64_t b) { return a * b; }
std::int64_t Divide(std::int64_t a, std::int64_t b) { return a / b; }
