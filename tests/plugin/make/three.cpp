// Three of the entry points in C++, beside Add in C (kit/add.c): one
// plugin of both languages, linked as C++.
#include <velk/plugin.h>

#include "three.h"

std::int64_t Subtract(std::int64_t a, std::int64_t b) { return a - b; }
std::int64_t Multiply(std::int64_t a, std::int64_t b) { return a * b; }
std::int64_t Divide(std::int64_t a, std::int64_t b) { return b != kNoDivisor ? a / b : 0; }
