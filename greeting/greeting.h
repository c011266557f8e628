/* Public interface of the greeting library. */
#ifndef GREETING_H
#define GREETING_H

#include <stdint.h>

/* GREETING_VERSION_MAJOR, _MINOR and _PATCH: the library's version. */
#include "greeting_version.h"

/* Marks the library's interface; everything else in it stays hidden. */
#if defined(__GNUC__)
#define GREETING_EXPORT __attribute__((visibility("default")))
#else
#define GREETING_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "Hello, <name>!" into a 256-byte buffer owned by the library and
 * returns it. Text past 255 bytes is cut (possibly mid-character), so at most
 * the first 248 bytes of name are read: name need not be NUL-terminated if it
 * is at least that long. A null name gives "Hello, (null)!". The buffer is
 * shared: the next call overwrites it, so copy the text to keep it, and
 * serialise calls across threads. */
GREETING_EXPORT const char *Greeting(const char *name);

/* Returns a + b modulo 2^32; never traps on overflow. Thread-safe. */
GREETING_EXPORT int32_t Add(int32_t a, int32_t b);

#ifdef __cplusplus
}
#endif

#endif
