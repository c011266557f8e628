/* The entry points of a libvelk.so, the library that velk-cli opens by
 * name and calls; see velk-plugin(7). Define all four, with these
 * signatures, in a file that includes this header: a definition of another
 * signature is then a compile error in C, and in C++ an overload that
 * -Werror=missing-declarations refuses. */
#ifndef VELK_PLUGIN_H
#define VELK_PLUGIN_H

/* int64_t, the name the declarations below use in both languages; and in
 * C++ also std::int64_t, which C++ code that includes only this header may
 * write (<cstdint> alone need not declare the global name). */
#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

/* Exports an entry point from a library built with hidden visibility. */
#if defined(__GNUC__)
#define VELK_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define VELK_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Called once each, in this order, with a = 10 and b = 5; the result is
 * printed as a signed decimal number. None of them may throw. */
VELK_PLUGIN_EXPORT int64_t Add(int64_t a, int64_t b);
VELK_PLUGIN_EXPORT int64_t Subtract(int64_t a, int64_t b);
VELK_PLUGIN_EXPORT int64_t Multiply(int64_t a, int64_t b);
VELK_PLUGIN_EXPORT int64_t Divide(int64_t a, int64_t b);

#ifdef __cplusplus
}
#endif

#endif
