// The file's kind, class and machine against velk-cli's. The loader skips
// a file of another class or machine without a word and goes on along its
// path, so velk-cli may well run some other libvelk.so instead: these are
// errors, said with both sides.
#include <elf.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "checks.h"
#include "machine.h"

namespace check {

namespace {

std::string class_name(unsigned elf_class) {
  switch (elf_class) {
    case ELFCLASS32:
      return "ELFCLASS32";
    case ELFCLASS64:
      return "ELFCLASS64";
    default:
      return "ELF class " + std::to_string(elf_class);
  }
}

// <elf.h>'s names for the machines one meets, as readelf and the
// kernel's sources write them; velk-cli's own two also in words.
constexpr std::pair<unsigned, const char *> kMachines[] = {
    {EM_NONE, "EM_NONE"},
    {EM_M32, "EM_M32"},
    {EM_SPARC, "EM_SPARC"},
    {EM_386, "EM_386"},
    {EM_68K, "EM_68K"},
    {EM_88K, "EM_88K"},
    {EM_IAMCU, "EM_IAMCU"},
    {EM_860, "EM_860"},
    {EM_MIPS, "EM_MIPS"},
    {EM_S370, "EM_S370"},
    {EM_MIPS_RS3_LE, "EM_MIPS_RS3_LE"},
    {EM_PARISC, "EM_PARISC"},
    {EM_SPARC32PLUS, "EM_SPARC32PLUS"},
    {EM_PPC, "EM_PPC"},
    {EM_PPC64, "EM_PPC64"},
    {EM_S390, "EM_S390"},
    {EM_SPU, "EM_SPU"},
    {EM_ARM, "EM_ARM"},
    {EM_SH, "EM_SH"},
    {EM_SPARCV9, "EM_SPARCV9"},
    {EM_IA_64, "EM_IA_64"},
    {EM_X86_64, "EM_X86_64"},
    {EM_AVR, "EM_AVR"},
    {EM_MSP430, "EM_MSP430"},
    {EM_XTENSA, "EM_XTENSA"},
    {EM_ARC_COMPACT, "EM_ARC_COMPACT"},
    {EM_TILEGX, "EM_TILEGX"},
    {EM_AARCH64, "EM_AARCH64"},
    {EM_AVR32, "EM_AVR32"},
    {EM_ARCV2, "EM_ARCV2"},
    {EM_RISCV, "EM_RISCV"},
    {EM_BPF, "EM_BPF"},
    {EM_CSKY, "EM_CSKY"},
    {EM_LOONGARCH, "EM_LOONGARCH"},
    {EM_ALPHA, "EM_ALPHA"},
};

std::string machine_name(unsigned machine) {
  switch (machine) {
    case EM_386:
      return "i386";
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "AArch64";
    default:
      break;
  }
  const auto *const known = std::find_if(std::begin(kMachines), std::end(kMachines),
                                         [&](const auto &m) { return m.first == machine; });
  return known != std::end(kMachines) ? known->second : "machine " + std::to_string(machine);
}

}  // namespace

bool check_header(const ElfFacts &facts, const Machine &machine, bool machine_given, Findings &findings) {
  if (facts.elf_class != machine.elf_class || facts.machine != machine.elf_machine) {
    // A plugin of a machine the checker knows is likely a cross build's.
    const Machine *const built_for = machine_of(facts.elf_class, facts.machine);
    std::string advice = fix("wrong-machine");
    if (machine_given) {
      advice = fix({"wrong-machine", "given"}, {machine.name, machine.multiarch});
    } else if (built_for != nullptr) {
      advice = fix({"wrong-machine", "cross"}, {built_for->name, built_for->name});
    }
    add(findings, "wrong-machine",
        "built for " + class_name(facts.elf_class) + " " + machine_name(facts.machine) +
            (machine_given ? std::string(", --machine ") + machine.name + " is "
                           : std::string(", velk-cli is ")) +
            class_name(machine.elf_class) + " " + machine_name(machine.elf_machine) +
            ": the loader skips it and goes on along its path; " + advice);
  }
  if (facts.type == ET_REL) {
    add(findings, "not-shared-object",
        "an object file (.o), not a shared object: " + fix("not-shared-object"));
    return false;
  }
  // What objcopy --only-keep-debug leaves: the headers, the symbols and
  // the DWARF, with every loaded section emptied.
  if (!facts.has_dynamic_section && !facts.has_code && facts.has_debug_info) {
    add(findings, "debug-only",
        "it holds only debug information (objcopy --only-keep-debug), no code: " + fix("debug-only"));
    return false;
  }
  if (facts.type == ET_EXEC || (facts.type == ET_DYN && facts.pie_flag)) {
    add(findings, "not-shared-object",
        std::string(facts.type == ET_EXEC ? "an executable" : "a position-independent executable") +
            ", not a shared object: " + fix({"not-shared-object", "executable"}));
    return false;
  }
  if (facts.type != ET_DYN || !facts.has_dynamic) {
    add(findings, "not-shared-object",
        "ELF type " + std::to_string(facts.type) + " with" + (facts.has_dynamic ? "" : "out") +
            " a dynamic section, not a shared object: " + fix("not-shared-object"));
    return false;
  }
  return true;
}

}  // namespace check
