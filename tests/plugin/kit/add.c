/* Add, for a plugin that takes it from a library of its project. */
#include <velk/plugin.h>

int64_t Add(int64_t a, int64_t b) { return a + b; }
