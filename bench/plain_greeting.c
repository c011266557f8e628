/* The greeting library's two functions as a plain C library, built with
 * default flags: the yardstick for the cost of loading ours. */
#include <stdint.h>
#include <stdio.h>

static char buf[256];

const char *Greeting(const char *name) {
  snprintf(buf, sizeof buf, "Hello, %s!", name);
  return buf;
}

int32_t Add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
