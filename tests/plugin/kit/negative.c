/* Four entry points whose results are all negative: velk_add_plugin_test
 * must take them as it takes any other. */
#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return -(a + b); }
int64_t Subtract(int64_t a, int64_t b) { return b - a; }
int64_t Multiply(int64_t a, int64_t b) { return -(a * b); }
int64_t Divide(int64_t a, int64_t b) { return -(a / b); }
