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

/* What velk-cli does with a libvelk.so, written once for it and for the
 * programs that judge a plugin as it would: the file name it asks the
 * loader for (a bare name, so the loader's search decides which file), the
 * mode it opens it with (<dlfcn.h>'s flags: immediate binding, local
 * scope), and the four entry points in the order it resolves and calls
 * them. VELK_PLUGIN_ENTRY_POINTS(X) expands to X(Add) X(Subtract)
 * X(Multiply) X(Divide). */
#define VELK_PLUGIN_FILE_NAME "libvelk.so"
#define VELK_PLUGIN_OPEN_MODE (RTLD_NOW | RTLD_LOCAL)
#define VELK_PLUGIN_ENTRY_POINTS(X) X(Add) X(Subtract) X(Multiply) X(Divide)

/* Called once each, in that order, with a = 10 and b = 5; the result is
 * printed as a signed decimal number. None of them may throw. Each is
 * declared int64_t NAME(int64_t a, int64_t b). */
#define VELK_PLUGIN_DECLARE_(name) VELK_PLUGIN_EXPORT int64_t name(int64_t a, int64_t b);
VELK_PLUGIN_ENTRY_POINTS(VELK_PLUGIN_DECLARE_)
#undef VELK_PLUGIN_DECLARE_

#ifdef __cplusplus
}
#endif

#endif
