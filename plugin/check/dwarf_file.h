// The DWARF of a file, from its own debug sections or from its separate
// debug file, opened read-only.
#pragma once

#include <elfutils/libdw.h>

#include <string>
#include <vector>

namespace check {

constexpr const char *kDebugDir = "/usr/lib/debug";

struct DwarfFile {
  int fd = -1;
  Elf *elf = nullptr;
  Dwarf *dwarf = nullptr;  // null: none (corrupt empty) or unreadable
  std::string corrupt;     // why debug sections there could not be read
  // Files named by the .gnu_debuglink whose CRC is not the one it gives:
  // another build's, not used.
  std::vector<std::string> stale;
  // Why DWARF that is there was not read: a file it names that is no
  // regular file, or sections that would inflate past the bound.
  std::string unread;
};

// The most that the debug sections of one file may inflate to: a file of
// a megabyte can claim a gigabyte, and libdw inflates every one up front.
constexpr unsigned long long kMaxInflatedBytes = 256ULL << 20;

// debug_dir: where separate debug files are installed, /usr/lib/debug on
// Debian (kDebugDir).
DwarfFile open_dwarf(const std::string &path, const std::string &debug_dir);
void close_dwarf(DwarfFile &file);

}  // namespace check
