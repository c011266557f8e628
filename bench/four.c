/* A libvelk.so whose four functions are plain C, built with default flags:
 * the library that the start-up cases open, so that what is measured is
 * the program, not the library. */
#include <stdint.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }
