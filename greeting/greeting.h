/* Public interface of the greeting library. */
#ifndef GREETING_H
#define GREETING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Formats "Hello, <name>!" into a 256-byte buffer owned by the library and
 * returns it. Text past 255 bytes is cut (possibly mid-character). The buffer
 * is shared: the next call overwrites it, so copy the text to keep it, and
 * serialise calls across threads. name must not be null. */
const char *Greeting(const char *name);

/* Returns a + b modulo 2^32; never traps on overflow. Thread-safe. */
int32_t Add(int32_t a, int32_t b);

#ifdef __cplusplus
}
#endif

#endif
