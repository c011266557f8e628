/* Three of the entry points: Add comes from the library add.c. */
#include <velk/plugin.h>

int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }
