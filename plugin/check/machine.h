// The machines a plugin may be built for, by the names uname -m gives:
// velk-cli's own, and the other one a plugin is cross-built for.
#pragma once

#include <string_view>

namespace check {

struct Machine {
  const char *name;       // as uname -m gives it
  unsigned elf_class;     // ELFCLASS*
  unsigned elf_machine;   // EM_*
  const char *multiarch;  // Debian's folder name for its libraries
};

// The machine velk-cli is built for: the checker's own.
const Machine &own_machine();

// The machine of that name ("arm64" is taken for "aarch64"), or null.
const Machine *find_machine(std::string_view name);

// The machine of an ELF class and machine, or null.
const Machine *machine_of(unsigned elf_class, unsigned elf_machine);

// The names find_machine takes, for a usage error: "x86_64, aarch64".
const char *machine_names();

}  // namespace check
