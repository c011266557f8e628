// Reads an ELF file with libelf. Every call's result is checked, since the
// file may be anything: libelf bounds what it returns by the file's size,
// and a section it cannot read ends the reading with its words.
#include "elf_facts.h"

#include <elf.h>
#include <gelf.h>
#include <libelf.h>

#include <string_view>

#include "split.h"

namespace check {

namespace {

// Takes its facts from a fresh ReadResult, so whatever was gathered before the failure is dropped.
// It has to run right after the libelf call that failed, since a later call could replace the
// error it quotes.
ReadResult corrupt(std::string what) {
  ReadResult result;
  result.status = ReadStatus::corrupt;
  result.reason = std::move(what);
  // elf_errno clears the error as it returns it, so it is asked once and kept. It is 0 when a
  // check of our own failed rather than libelf, and the reason then stands without libelf's words.
  const int error = elf_errno();
  if (error != 0) {
    result.reason += std::string(" (libelf: ") + elf_errmsg(error) + ")";
  }
  return result;
}

// False means libelf refused a header. A file with no program headers, such as a relocatable
// object, gives true and leaves the facts at their defaults.
bool read_program_headers(Elf *elf, ElfFacts &facts) {
  std::size_t count = 0;
  if (elf_getphdrnum(elf, &count) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    GElf_Phdr header;
    if (gelf_getphdr(elf, static_cast<int>(i), &header) == nullptr) {
      return false;
    }
    if (header.p_type == PT_DYNAMIC) {
      facts.has_dynamic = true;
    } else if (header.p_type == PT_GNU_STACK) {
      // Kept apart from stack_executable, which is false both when the header forbids an
      // executable stack and when there is no such header.
      facts.has_gnu_stack = true;
      facts.stack_executable = (header.p_flags & PF_X) != 0;
    }
  }
  return true;
}

bool read_dynamic(Elf *elf, Elf_Scn *section, const GElf_Shdr &header, ElfFacts &facts) {
  Elf_Data *const data = elf_getdata(section, nullptr);
  if (data == nullptr || header.sh_entsize == 0) {
    return false;
  }
  facts.has_dynamic = true;
  // The entry size depends on the file's class: 16 bytes for 64-bit, 8 for 32-bit. A 64-bit
  // section of 40 bytes gives 2 entries, and the 8 bytes left over are ignored.
  const std::size_t count = data->d_size / gelf_fsize(elf, ELF_T_DYN, 1, EV_CURRENT);
  for (std::size_t i = 0; i < count; ++i) {
    GElf_Dyn entry;
    if (gelf_getdyn(data, static_cast<int>(i), &entry) == nullptr) {
      return false;
    }
    // For string tags d_val is an offset into the string table that sh_link names. An offset
    // libelf cannot resolve becomes an empty string and does not fail the read.
    const auto string = [&]() -> std::string {
      const char *s = elf_strptr(elf, header.sh_link, entry.d_un.d_val);
      return s != nullptr ? s : "";
    };
    switch (entry.d_tag) {
      case DT_NEEDED:
        facts.needed.push_back(string());
        break;
      case DT_RPATH:
      case DT_RUNPATH: {
        // Both judged, whichever the loader would take.
        const std::string run_path = string();
        // The folders are views that own no text, so run_path must outlive both inserts below,
        // which copy them into strings.
        const std::vector<std::string_view> folders = split(run_path, ':');
        facts.run_path.insert(facts.run_path.end(), folders.begin(), folders.end());
        std::vector<std::string> &own = entry.d_tag == DT_RPATH ? facts.rpath : facts.runpath;
        own.insert(own.end(), folders.begin(), folders.end());
        break;
      }
      case DT_TEXTREL:
        facts.text_relocations = true;
        break;
      case DT_FLAGS:
        // Or-ed with what is there, since DT_TEXTREL may have come first and a DT_FLAGS without
        // the bit must not undo it.
        facts.text_relocations = facts.text_relocations || (entry.d_un.d_val & DF_TEXTREL) != 0;
        break;
      case DT_FLAGS_1:
        facts.pie_flag = (entry.d_un.d_val & DF_1_PIE) != 0;
        facts.no_default_folders = (entry.d_un.d_val & DF_1_NODEFLIB) != 0;
        break;
      default:
        break;
    }
  }
  return true;
}

// Appends to symbols, so a second section of the same type adds to the first one's.
bool read_symbols(Elf *elf, Elf_Scn *section, const GElf_Shdr &header, std::vector<Symbol> &symbols) {
  Elf_Data *const data = elf_getdata(section, nullptr);
  if (data == nullptr) {
    return false;
  }
  const std::size_t count = data->d_size / gelf_fsize(elf, ELF_T_SYM, 1, EV_CURRENT);
  for (std::size_t i = 1; i < count; ++i) {  // 0 is the null symbol
    GElf_Sym sym;
    if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) {
      return false;
    }
    const char *name = elf_strptr(elf, header.sh_link, sym.st_name);
    // Nameless symbols, and those whose name offset cannot be resolved, are skipped without
    // failing the read: the checks find symbols by name.
    if (name == nullptr || *name == '\0') {
      continue;
    }
    Symbol symbol;
    symbol.name = name;
    // st_info packs both: 0x12 is binding 1 (STB_GLOBAL) and type 2 (STT_FUNC).
    symbol.type = GELF_ST_TYPE(sym.st_info);
    symbol.binding = GELF_ST_BIND(sym.st_info);
    symbol.visibility = GELF_ST_VISIBILITY(sym.st_other);
    symbol.defined = sym.st_shndx != SHN_UNDEF;
    symbol.absolute = sym.st_shndx == SHN_ABS;
    symbol.value = sym.st_value;
    symbols.push_back(std::move(symbol));
  }
  return true;
}

}  // namespace

bool is_exported(const Symbol &s) {
  const bool global = s.binding == STB_GLOBAL || s.binding == STB_WEAK || s.binding == STB_GNU_UNIQUE;
  const bool visible = s.visibility == STV_DEFAULT || s.visibility == STV_PROTECTED;
  // All three conditions are needed: an absolute symbol with a value other than 0, or one that is
  // not a data object, still counts as exported.
  const bool version_node = s.absolute && s.value == 0 && s.type == STT_OBJECT;
  return s.defined && global && visible && !version_node;
}

ReadResult read_elf(int fd) {
  // libelf requires this before elf_begin, which fails otherwise.
  elf_version(EV_CURRENT);
  Elf *const elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
  if (elf == nullptr) {
    return corrupt("libelf cannot read it");
  }
  ReadResult result;
  // Moved, not copied: the symbols of a large library are most of the
  // checker's memory, and copying them most of its work.
  const auto finish = [&](ReadResult &&r) {
    // Each return after elf_begin succeeds goes through here, so the handle is released once; fd
    // stays open for the caller. The argument, corrupt() included, is built before this runs, so
    // libelf's error is read first.
    elf_end(elf);
    return std::move(r);
  };
  if (elf_kind(elf) != ELF_K_ELF) {
    result.status = ReadStatus::not_elf;
    result.reason = elf_kind(elf) == ELF_K_AR ? "an archive (.a)" : "not an ELF file";
    return finish(std::move(result));
  }
  GElf_Ehdr header;
  if (gelf_getehdr(elf, &header) == nullptr) {
    return finish(corrupt("its ELF header is corrupt"));
  }
  ElfFacts &facts = result.facts;
  facts.elf_class = static_cast<unsigned>(gelf_getclass(elf));
  facts.machine = header.e_machine;
  facts.type = header.e_type;
  if (!read_program_headers(elf, facts)) {
    return finish(corrupt("its program headers are corrupt"));
  }
  std::size_t sections = 0;
  std::size_t names = 0;
  // Asked of libelf because e_shnum is 0 when the count is too big for it, and the real one is
  // then in section 0. That is why the test below compares the counts only when e_shnum is not 0.
  if (elf_getshdrnum(elf, &sections) != 0 || elf_getshdrstrndx(elf, &names) != 0) {
    return finish(corrupt("its section headers are corrupt"));
  }
  // libelf reads a table that lies past the file's end as no table.
  if (header.e_shoff != 0 && (sections == 0 || (header.e_shnum != 0 && sections != header.e_shnum))) {
    return finish(corrupt("its section header table lies outside the file (cut short or damaged)"));
  }
  // By index, so that a table libelf cannot read is an error, not an end.
  for (std::size_t i = 1; i < sections; ++i) {
    Elf_Scn *const section = elf_getscn(elf, i);
    GElf_Shdr section_header;
    if (section == nullptr || gelf_getshdr(section, &section_header) == nullptr) {
      return finish(corrupt("its section headers are corrupt"));
    }
    bool ok = true;
    const char *section_name = elf_strptr(elf, names, section_header.sh_name);
    if (section_header.sh_type == SHT_PROGBITS && section_name != nullptr &&
        std::string_view(section_name) == ".debug_info") {
      facts.has_debug_info = true;
    }
    // A separate debug file keeps the headers of its code sections but as SHT_NOBITS, so it counts
    // as having no code.
    if ((section_header.sh_flags & SHF_EXECINSTR) != 0 && section_header.sh_type != SHT_NOBITS) {
      facts.has_code = true;
    }
    if (section_header.sh_type == SHT_DYNAMIC) {
      facts.has_dynamic_section = true;
      ok = read_dynamic(elf, section, section_header, facts);
    } else if (section_header.sh_type == SHT_DYNSYM) {
      ok = read_symbols(elf, section, section_header, facts.dynamic_symbols);
    } else if (section_header.sh_type == SHT_SYMTAB) {
      ok = read_symbols(elf, section, section_header, facts.symbol_table);
    }
    if (!ok) {
      return finish(corrupt("a section of it is corrupt"));
    }
  }
  // The status starts as corrupt and becomes read only here, once every section has passed.
  result.status = ReadStatus::read;
  return finish(std::move(result));
}

}  // namespace check
