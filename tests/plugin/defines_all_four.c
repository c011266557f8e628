/* The four entry points defined against velk/plugin.h, compiled as C and
 * as C++ with every warning an error: the header is clean in both, and its
 * declarations satisfy the missing-declaration warnings. */
#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }
