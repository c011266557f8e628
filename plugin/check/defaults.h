// Every default and limit of velk-plugin-check, each once: the code, the
// usage text and velk-plugin-check(1) take them from here (the page when it
// is built: plugin/check/CMakeLists.txt reads the lines below, so each
// stays one "constexpr TYPE kName = VALUE;" line). The helper, which
// enforces the time limit, takes the largest from here too.
#pragma once

namespace check {

// How long opening a plugin may take before it counts as hanging, by
// default and at most (--timeout).
inline constexpr int kDefaultTimeoutSeconds = 10;
inline constexpr int kMaxTimeoutSeconds = 3600;

// Where separate debug files are installed, on Debian (--debug-dir).
inline constexpr const char *kDefaultDebugDir = "/usr/lib/debug";

// How many extra exports, and how many close names for a missing entry
// point, a finding's line names at most.
inline constexpr int kExportsListed = 3;
inline constexpr int kCloseNamesListed = 3;

// The most that the compressed debug sections of one file may inflate
// to, in MiB: where their headers say more, they are not inflated (the
// DWARF is not read), so that a small file cannot take the checker's
// memory.
inline constexpr int kMaxInflatedMebibytes = 256;

// The limits the helper sets for the plugin's load, in MiB: address space
// enough for any plugin that means well, not for one that eats the
// machine; files of the size of a log, not of a disk.
inline constexpr int kLoadMemoryMebibytes = 4096;
inline constexpr int kLoadFileMebibytes = 64;

// The longest line of a suppression file (--suppress-from), so that any
// file, /dev/zero too, ends the reading soon.
inline constexpr int kLongestSuppressionLine = 4096;

}  // namespace check
