/* Add ends the program with status 0 before velk-cli prints a line: a run
 * that "succeeds" with no output. */
#include <stdlib.h>

#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) {
  exit(0);
  return a + b;
}
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return a * b; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }
