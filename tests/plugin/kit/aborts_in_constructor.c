/* A constructor that says why and aborts, as a plugin does whose set-up
 * fails: velk-cli ends by SIGABRT before its first line. */
#include <stdio.h>
#include <stdlib.h>

#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }

__attribute__((constructor)) static void set_up(void) {
  fputs("velk plugin: no configuration file\n", stderr);
  abort();
}
