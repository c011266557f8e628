// The libraries a file needs, found as the loader finds them, without
// opening the file or running any of its code: each DT_NEEDED looked up
// along the requesting object's DT_RPATH (and its loaders'), then
// LD_LIBRARY_PATH, its DT_RUNPATH, the loader's cache /etc/ld.so.cache and
// the default folders, $ORIGIN standing for the object's own folder. A
// file of another class or machine is skipped, as the loader skips it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "elf_facts.h"
#include "machine.h"

namespace check {

struct ScopeEntry {
  std::string file;       // absolute, as the loader would name it
  const ElfFacts *facts;  // the file's own (the caller's), or the scope's
};

struct Scope {
  // The file, then what it needs, breadth first: the order in which the
  // loader searches the plugin's handle for a name.
  std::vector<ScopeEntry> entries;
  // Needed libraries found nowhere the loader looks, each "NAME, needed
  // by FILE".
  std::vector<std::string> not_found;
  // False where the file's machine is none the checker knows: what it
  // needs was not looked for, and may define what the file lacks.
  bool searched = true;
  std::vector<std::unique_ptr<ElfFacts>> libraries;  // what entries point to
};

// path is the file's absolute path, facts what it holds, which the scope
// points to (and must outlive it); machine the one whose libraries the
// file is to meet (their folders looked in too).
Scope find_scope(const std::string &path, const ElfFacts &facts, const Machine &machine);

struct Provider {
  std::string file;
  Symbol symbol;
};

// The first object of the scope that exports name: what dlsym would find.
std::optional<Provider> provider(const Scope &scope, const std::string &name);

// Whether the file at path (a regular ELF file) exports name: from the
// scope where it is one of its files, read otherwise.
bool file_exports(const Scope &scope, const std::string &path, const std::string &name);

}  // namespace check
