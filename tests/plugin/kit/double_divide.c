/* Divide of doubles, declared here instead of by velk/plugin.h: it builds
 * and links, and velk-cli prints a number for it, but not the quotient.
 * Only velk-plugin-check, from the debug information, sees the fault. */
#include <stdint.h>

#define EXPORTED __attribute__((visibility("default")))
EXPORTED int64_t Add(int64_t a, int64_t b);
EXPORTED int64_t Subtract(int64_t a, int64_t b);
EXPORTED int64_t Multiply(int64_t a, int64_t b);
EXPORTED double Divide(double a, double b);

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
double Divide(double a, double b) { return a / b; }
