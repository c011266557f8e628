/* The four lines as they should be, and then an abort when the program
 * ends: velk-cli never closes the library, so its destructor runs at exit,
 * after the last line. */
#include <stdlib.h>

#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }

__attribute__((destructor)) static void abort_at_exit(void) { abort(); }
