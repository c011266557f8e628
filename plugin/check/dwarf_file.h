// The DWARF of a file, from its own debug sections or from its separate
// debug file, opened read-only.
#pragma once

#include <elfutils/libdw.h>

#include <map>
#include <string>
#include <vector>

#include "defaults.h"

namespace check {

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
constexpr unsigned long long kMaxInflatedBytes = static_cast<unsigned long long>(kMaxInflatedMebibytes)
                                                 << 20U;

// debug_dir: where separate debug files are installed, /usr/lib/debug on
// Debian (kDefaultDebugDir).
DwarfFile open_dwarf(const std::string &path, const std::string &debug_dir);
void close_dwarf(DwarfFile &file);

// What a parameter or result is, as the check needs it.
struct Type {
  std::string name;  // as written: int64_t, long, i64, double, void...
  enum Kind { signed_int, other, none } kind = other;
  Dwarf_Word size = 0;
};

struct Signature {
  Type result;
  std::vector<Type> parameters;
  bool unspecified = false;  // C's () or ...
  // No type, no prototype and no parameters: what -g1 and Rust's
  // -C debuginfo=1 give every function, or a C void f() in a unit without
  // types; the caller tells which by the unit.
  bool bare = false;
};

// What the DWARF of a file says of the wanted functions: nothing (none
// there), the functions found, or why it could not be read.
struct SignatureRead {
  bool has_dwarf = false;
  std::string corrupt;  // libdw's words when it could not be read
  std::map<std::string, Signature> found;
  std::vector<std::string> reduced;      // found, but with no types to judge
  std::vector<std::string> missing_dwo;  // split DWARF not found, by path
  std::vector<std::string> stale;        // .gnu_debuglink files not used
  std::string unread;                    // why DWARF there was not read
};

// The signatures of the functions named wanted, from the DWARF of path or
// its separate debug file; addresses, one for each name or none, find the
// units that hold them without reading the others.
SignatureRead read_signatures(const std::string &path, const std::string &debug_dir,
                              const std::vector<std::string> &wanted,
                              const std::vector<Dwarf_Addr> &addresses);

}  // namespace check
