// The report velk-plugin-load writes for velk-plugin-check, defined once
// for both: the descriptor it is handed on, its words, the four entry
// points it tells of, and how a field is written. One line per fact,
// fields separated by a tab; a backslash, a tab or a newline in a field is
// written \\, \t or \n (escape_of), and read back with unescape_of. Plain
// C strings and characters: the helper is linked against the C library
// alone.
//
//   opened                       the plugin opened; for each entry point,
//   found NAME TYPE FILE         in velk-cli's order: defined (TYPE the
//   missing NAME                 ELF symbol type, FILE the file), not
//   null NAME                    found, at address 0, or at an address in
//   outside NAME                 no file the loader opened
//   opened FILE                  the bare name's open (--which): the file
//   open-failed TEXT             the loader refused, in its words
//   hung FILE                    the open did not return in time (FILE the
//                                libvelk.so the loader had taken, or empty)
#pragma once

#include <velk/plugin.h>

namespace check::report {

// The write end of the report pipe, which the helper moves at once to a
// number a plugin will not take by chance (main.cpp).
inline constexpr int kHandedDescriptor = 3;

inline constexpr char kOpened[] = "opened";
inline constexpr char kOpenFailed[] = "open-failed";
inline constexpr char kHung[] = "hung";
inline constexpr char kFound[] = "found";
inline constexpr char kMissing[] = "missing";
inline constexpr char kNull[] = "null";
inline constexpr char kOutside[] = "outside";
inline constexpr char kSeparator = '\t';
inline constexpr char kEnd = '\n';

#define VELK_CHECK_NAME_(name) #name,
inline constexpr const char *kEntryPoints[] = {VELK_PLUGIN_ENTRY_POINTS(VELK_CHECK_NAME_)};
#undef VELK_CHECK_NAME_

// The letter after the backslash that writes byte c in a field, or 0 where
// c stands as it is.
constexpr char escape_of(char c) { return c == '\\' ? '\\' : c == kSeparator ? 't' : c == kEnd ? 'n' : '\0'; }

// The byte the letter after a backslash stands for.
constexpr char unescape_of(char letter) { return letter == 't' ? kSeparator : letter == 'n' ? kEnd : letter; }

static_assert(unescape_of(escape_of('\t')) == '\t' && unescape_of(escape_of('\n')) == '\n' &&
              unescape_of(escape_of('\\')) == '\\' && escape_of('a') == 0);

}  // namespace check::report
