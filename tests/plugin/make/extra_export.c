/* The four entry points and a helper with external linkage: only the four
 * may leave the library, which -fvisibility=hidden sees to. */
#include <velk/plugin.h>

int64_t velk_twice(int64_t a);
int64_t velk_twice(int64_t a) { return 2 * a; }

int64_t Add(int64_t a, int64_t b) { return a + b; }
int64_t Subtract(int64_t a, int64_t b) { return a - b; }
int64_t Multiply(int64_t a, int64_t b) { return velk_twice(a) * b / 2; }
int64_t Divide(int64_t a, int64_t b) { return a / b; }
