// The DWARF of a file, from its own debug sections or from its separate
// debug file, opened read-only.
#pragma once

#include <elfutils/libdw.h>

#include <string>
#include <vector>

namespace check {

struct DwarfFile {
  int fd = -1;
  Elf *elf = nullptr;
  Dwarf *dwarf = nullptr;  // null: none (corrupt empty) or unreadable
  std::string corrupt;     // why debug sections there could not be read
  // Files named by the .gnu_debuglink whose CRC is not the one it gives:
  // another build's, not used.
  std::vector<std::string> stale;
};

// debug_dir: where separate debug files are installed, /usr/lib/debug on
// Debian (kDefaultDebugDir).
DwarfFile open_dwarf(const std::string &path, const std::string &debug_dir);
void close_dwarf(DwarfFile &file);

}  // namespace check
