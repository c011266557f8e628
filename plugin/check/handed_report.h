// The descriptor on which velk-plugin-check hands velk-plugin-load the
// write end of the report pipe; the helper moves it at once to a number a
// plugin will not take by chance (helper_main.cpp). And the four entry
// points the report tells of, in velk-cli's order, as velk/plugin.h lists
// them: plain C strings, for the helper is linked against the C library
// alone.
#pragma once

#include <velk/plugin.h>

namespace check {

inline constexpr int kHandedReport = 3;

#define VELK_CHECK_NAME_(name) #name,
inline constexpr const char *kEntryPoints[] = {VELK_PLUGIN_ENTRY_POINTS(VELK_CHECK_NAME_)};
#undef VELK_CHECK_NAME_

}  // namespace check
