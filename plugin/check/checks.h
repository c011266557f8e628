// The checks of velk-plugin-check, each adding its findings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dependencies.h"
#include "elf_facts.h"
#include "finding.h"
#include "load/client.h"

namespace check {

// Class, machine and type against velk-cli's: false when the file is not
// one the loader could open in velk-cli, and there is no point in trying.
// machine: the one the file is to be judged for (velk-cli's, or --machine's).
// A file of another machine is told so (wrong-machine) and true returned
// all the same, so that the checks that read the file still run.
bool check_header(const ElfFacts &facts, const Machine &machine, bool machine_given, Findings &findings);

// Where each entry point the loader resolved is defined, for the
// signature check: the plugin itself or a library it needs.
struct Definition {
  std::string name;
  std::string file;
  std::uint64_t address = 0;  // in file, where known: 0 where it is not
};

// Each of the four: defined, as a function, under its C name; from what
// the file's own symbols say, what the libraries it needs define (scope)
// and what the loader resolved (load), which may not contradict them.
std::vector<Definition> check_entry_points(const std::string &path, const ElfFacts &facts,
                                           const LoadResult &load, const Scope &scope, Findings &findings);

// The signatures of the definitions, from DWARF where there is some.
// debug_dir: where separate debug files are looked for (open_dwarf).
void check_signatures(const std::string &path, const std::vector<Definition> &definitions,
                      const std::string &debug_dir, Findings &findings);

// What loads and runs but should not be so: other exports, an absolute run
// path, an executable stack, text relocations, another file name.
void check_hygiene(const std::string &path, const ElfFacts &facts, Findings &findings);

}  // namespace check
