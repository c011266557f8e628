// What the checks need of an ELF file, read once with elfutils' libelf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Symbol {
  std::string name;
  unsigned type = 0;        // STT_*
  unsigned binding = 0;     // STB_*
  unsigned visibility = 0;  // STV_*
  bool defined = false;     // not SHN_UNDEF
  bool absolute = false;    // SHN_ABS
  std::uint64_t value = 0;
};

// Defined, of global or weak binding and default or protected visibility:
// what another object may bind to. A version node's name (an absolute
// data symbol at 0 that the linker adds for each node) is no export.
bool is_exported(const Symbol &s);

struct ElfFacts {
  unsigned elf_class = 0;            // ELFCLASS*
  unsigned machine = 0;              // EM_*
  unsigned type = 0;                 // ET_*
  bool pie_flag = false;             // DF_1_PIE
  bool has_dynamic = false;          // a PT_DYNAMIC header or a .dynamic section
  bool has_dynamic_section = false;  // a .dynamic section with contents
  bool has_debug_info = false;       // a .debug_info section with contents
  bool has_code = false;             // an executable section with contents
  bool has_gnu_stack = false;
  bool stack_executable = false;
  bool text_relocations = false;
  std::vector<std::string> needed;
  std::vector<std::string> run_path;    // DT_RPATH's and DT_RUNPATH's, split at ':'
  std::vector<std::string> rpath;       // DT_RPATH's alone
  std::vector<std::string> runpath;     // DT_RUNPATH's alone
  bool no_default_folders = false;      // DF_1_NODEFLIB
  std::vector<Symbol> dynamic_symbols;  // .dynsym
  std::vector<Symbol> symbol_table;     // .symtab, empty when stripped
};

// How reading ended: read, not ELF at all, or ELF that libelf refuses.
enum class ReadStatus { read, not_elf, corrupt };

struct ReadResult {
  ReadStatus status = ReadStatus::corrupt;
  std::string reason;  // for not_elf and corrupt
  ElfFacts facts;
};

// fd is a regular file open for reading.
ReadResult read_elf(int fd);

}  // namespace check
