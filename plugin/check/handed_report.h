// The descriptor on which velk-plugin-check hands velk-plugin-load the
// write end of the report pipe; the helper moves it at once to a number a
// plugin will not take by chance (helper_main.cpp).
#pragma once

namespace check {

inline constexpr int kHandedReport = 3;

}  // namespace check
