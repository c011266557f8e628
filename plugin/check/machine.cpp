/*
 * Keeps one constant table of machines and finds its rows by name or by ELF class and machine
 * number. The lookups hand out pointers or references into that table, so callers can compare
 * addresses to tell machines apart.
 */
#include "machine.h"

#include <elf.h>

#include <algorithm>
#include <iterator>

namespace check {

namespace {

constexpr Machine kMachines[] = {
    {"x86_64", ELFCLASS64, EM_X86_64, "x86_64-linux-gnu"},
    {"aarch64", ELFCLASS64, EM_AARCH64, "aarch64-linux-gnu"},
};

// velk-cli is built for the machine the checker is built for.
#if defined(__x86_64__)
constexpr unsigned kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kOwnMachine = EM_AARCH64;
#else
constexpr unsigned kOwnMachine = EM_NONE;
#endif
// own_machine dereferences its search result unchecked: that holds because each number that passes
// here has a row in kMachines.
static_assert(kOwnMachine != EM_NONE, "velk-cli is built for x86-64 and aarch64 only");

}  // namespace

const Machine &own_machine() {
  static const Machine &own = *std::find_if(std::begin(kMachines), std::end(kMachines),
                                            [](const Machine &m) { return m.elf_machine == kOwnMachine; });
  return own;
}

const Machine *find_machine(std::string_view name) {
  if (name == "arm64") {
    name = "aarch64";  // Debian's and Apple's name for it
  }
  const auto *const found = std::find_if(std::begin(kMachines), std::end(kMachines),
                                         [&](const Machine &m) { return name == m.name; });
  return found != std::end(kMachines) ? found : nullptr;
}

const Machine *machine_of(unsigned elf_class, unsigned elf_machine) {
  const auto *const found = std::find_if(std::begin(kMachines), std::end(kMachines), [&](const Machine &m) {
    return m.elf_class == elf_class && m.elf_machine == elf_machine;
  });
  return found != std::end(kMachines) ? found : nullptr;
}

// Written by hand, so a new row in kMachines or a new alias in find_machine has to be added here
// too.
const char *machine_names() { return "x86_64, aarch64 (or arm64)"; }

}  // namespace check
