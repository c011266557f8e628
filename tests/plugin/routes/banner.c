/* A constructor that prints a banner on standard output, before velk-cli's
 * four lines, which are right. */
#include <stdio.h>

#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }

__attribute__((constructor)) static void banner(void) { puts("velk plugin 1.0 loaded"); }
