/* A libvelk.so in C: the four entry points of velk/plugin.h. */
#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
/* velk-cli passes 5; any other caller that passes 0 gets 0, not a trap. */
int64_t Divide(int64_t a, int64_t b) { return b != 0 ? a / b : 0; }
