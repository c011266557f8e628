// Where a file's DWARF is, as the debuggers look for it: in the file, or in
// a separate file named by its build ID under the debug folder's
// .build-id/ (/usr/lib/debug by default, gdb's debug-file-directory), or
// by its .gnu_debuglink beside it, in .debug/ beside it, or under the
// debug folder. Files are mapped read-only (ELF_C_READ_MMAP): a
// writable private mapping of a huge file can be refused by the kernel's
// overcommit accounting, and libelf would then try to read it all.
#include "dwarf_file.h"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <dwarf.h>
#include <elfutils/libdwelf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "regular_file.h"

namespace check {

namespace {

// Calls visit(section, header, name) for each section of elf that has a
// header and a name, in order, until it returns false. False where the
// section names cannot be read.
template <typename Visit>
bool each_named_section(Elf *elf, Visit visit) {
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) {
    return false;
  }
  for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    const char *name =
        gelf_getshdr(section, &header) != nullptr ? elf_strptr(elf, names, header.sh_name) : nullptr;
    if (name != nullptr && !visit(section, header, std::string_view(name))) {
      break;
    }
  }
  return true;
}

bool has_debug_info(Elf *elf) {
  bool found = false;
  static_cast<void>(
      each_named_section(elf, [&](Elf_Scn * /*section*/, GElf_Shdr & /*header*/, std::string_view name) {
        found = name.starts_with(".debug_info");
        return !found;
      }));
  return found;
}

// A file there that may be read: a regular one. Anything else there is
// told (unread) and never opened for reading, which might block.
bool exists(const std::string &path, std::string &unread) {
  std::string why;
  if (is_regular(path, why)) {
    return ::access(path.c_str(), R_OK) == 0;
  }
  if (why != "not found" && unread.empty()) {
    unread = path + " is " + why + ", which the checker does not read";
  }
  return false;
}

// What the debug sections inflate to, from their headers, without
// inflating any: SHF_COMPRESSED's header, or .zdebug's "ZLIB" and a
// big-endian size.
unsigned long long inflated_size(Elf *elf) {
  unsigned long long total = 0;
  static_cast<void>(each_named_section(elf, [&](Elf_Scn *section, GElf_Shdr &header, std::string_view n) {
    if ((header.sh_flags & SHF_COMPRESSED) != 0 && n.starts_with(".debug")) {
      GElf_Chdr chdr;
      if (gelf_getchdr(section, &chdr) != nullptr) {
        total += chdr.ch_size;
      }
    } else if (n.starts_with(".zdebug")) {
      Elf_Data *const raw = elf_rawdata(section, nullptr);
      constexpr std::size_t kHeader = 12;
      if (raw != nullptr && raw->d_size >= kHeader &&
          std::string_view(static_cast<const char *>(raw->d_buf), 4) == "ZLIB") {
        const auto *bytes = static_cast<const unsigned char *>(raw->d_buf);
        unsigned long long size = 0;
        for (std::size_t i = 4; i < kHeader; ++i) {
          size = size << 8U | bytes[i];
        }
        total += size;
      }
    }
    return true;
  }));
  return total;
}

// The CRC-32 of .gnu_debuglink (zlib's, polynomial 0xedb88320, reflected).
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1U) : c >> 1U;
    }
    table[n] = c;
  }
  return table;
}();

// The file's CRC, or nothing when it cannot be read to its end.
std::optional<std::uint32_t> file_crc(const std::string &path) {
  std::string why;
  const int fd = open_regular(path, why);
  if (fd < 0) {
    return std::nullopt;
  }
  std::uint32_t crc = 0xffffffffU;
  std::array<unsigned char, 65536> chunk{};
  ssize_t n = 0;
  while ((n = ::read(fd, chunk.data(), chunk.size())) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) {
      crc = kCrcTable[(crc ^ chunk[static_cast<std::size_t>(i)]) & 0xffU] ^ (crc >> 8U);
    }
  }
  ::close(fd);
  return n == 0 ? std::optional<std::uint32_t>(crc ^ 0xffffffffU) : std::nullopt;
}

std::string separate_file(Elf *elf, const std::string &path, const std::string &debug_dir,
                          std::vector<std::string> &stale, std::string &unread) {
  const void *id = nullptr;
  const ssize_t length = dwelf_elf_gnu_build_id(elf, &id);
  if (length > 1) {
    constexpr const char *kHex = "0123456789abcdef";
    const auto *bytes = static_cast<const unsigned char *>(id);
    std::string name = debug_dir + "/.build-id/";
    for (ssize_t i = 0; i < length; ++i) {
      name += kHex[bytes[i] >> 4U];
      name += kHex[bytes[i] & 0xfU];
      if (i == 0) {
        name += '/';
      }
    }
    name += ".debug";
    if (exists(name, unread)) {
      return name;
    }
  }
  GElf_Word crc = 0;
  const char *link = dwelf_elf_gnu_debuglink(elf, &crc);
  if (link == nullptr) {
    return "";
  }
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::array<std::string, 3> candidates = {dir + "/" + link, dir + "/.debug/" + link,
                                                 debug_dir + dir + "/" + link};
  for (const std::string &candidate : candidates) {
    if (candidate == path || !exists(candidate, unread)) {
      continue;
    }
    if (file_crc(candidate) == crc) {
      return candidate;
    }
    stale.push_back(candidate);  // and on to the next place, as gdb goes
  }
  return "";
}

// The debug sections the signature check reads: the units, their
// abbreviations, strings and addresses, and what finds a unit by address.
// libdw inflates every compressed debug section it knows when it begins,
// those it is never asked for too (a Go plugin's line tables, frames and
// locations are most of its DWARF).
bool read_by_the_check(std::string_view name) {
  constexpr std::string_view kRead[] = {".debug_info",     ".debug_abbrev",      ".debug_str",
                                        ".debug_line_str", ".debug_str_offsets", ".debug_addr",
                                        ".debug_aranges",  ".debug_ranges",      ".debug_rnglists",
                                        ".debug_types",    ".debug_cu_index",    ".debug_tu_index"};
  return std::any_of(std::begin(kRead), std::end(kRead), [&](std::string_view r) {
    return name == r || name == std::string(".z") + std::string(r.substr(2));
  });
}

bool compressed(const GElf_Shdr &header, std::string_view name) {
  return (header.sh_flags & SHF_COMPRESSED) != 0 || name.starts_with(".zdebug");
}

// The file opened again, read rather than mapped, with the compressed
// debug sections the check does not read nameless, which libdw then
// skips. In memory only: nothing is written. Where none is compressed,
// or the file cannot be so read, it stays as it was.
void skip_unread_sections(DwarfFile &file) {
  // Read, not mapped, the sections libdw takes are copied into memory:
  // only where they are of a bounded size.
  const auto unread_compressed = [](Elf *elf, bool rename) {
    bool any = false;
    bool sound = true;
    unsigned long long taken = 0;
    const bool named =
        each_named_section(elf, [&](Elf_Scn *section, GElf_Shdr &header, std::string_view name) {
          if (!(name.starts_with(".debug") || name.starts_with(".zdebug"))) {
            return true;
          }
          if (read_by_the_check(name)) {
            taken += header.sh_size;
            sound = taken <= kMaxInflatedBytes;
            return sound;
          }
          if (!compressed(header, name)) {
            return true;
          }
          any = true;
          if (rename) {
            header.sh_name = 0;
            sound = gelf_update_shdr(section, &header) != 0;
          }
          return sound;
        });
    return named && sound && any;
  };
  if (!unread_compressed(file.elf, false)) {
    return;
  }
  Elf *const read = elf_begin(file.fd, ELF_C_READ, nullptr);
  if (read == nullptr) {
    return;
  }
  if (!unread_compressed(read, true)) {
    elf_end(read);
    return;
  }
  elf_end(file.elf);
  file.elf = read;
}

DwarfFile open_elf(const std::string &path) {
  DwarfFile file;
  std::string why;
  file.fd = open_regular(path, why);
  if (file.fd >= 0) {
    elf_version(EV_CURRENT);
    file.elf = elf_begin(file.fd, ELF_C_READ_MMAP, nullptr);
  }
  return file;
}

}  // namespace

DwarfFile open_dwarf(const std::string &path, const std::string &debug_dir) {
  DwarfFile file = open_elf(path);
  if (file.elf == nullptr) {
    file.corrupt = file.fd < 0 ? "it cannot be opened" : elf_errmsg(-1);
    return file;
  }
  if (!has_debug_info(file.elf)) {
    std::vector<std::string> stale;
    std::string unread;
    const std::string separate = separate_file(file.elf, path, debug_dir, stale, unread);
    close_dwarf(file);
    if (!separate.empty()) {
      file = open_elf(separate);
      if (file.elf == nullptr || !has_debug_info(file.elf)) {
        close_dwarf(file);
        file.corrupt = separate + " holds no DWARF";
      }
    }
    file.stale = std::move(stale);
    file.unread = std::move(unread);
    if (file.elf == nullptr) {
      return file;  // no DWARF anywhere, or none readable
    }
  }
  if (const unsigned long long size = inflated_size(file.elf); size > kMaxInflatedBytes) {
    file.unread = "its compressed debug sections would inflate to " + std::to_string(size >> 20U) +
                  " MiB, more than the checker inflates (" + std::to_string(kMaxInflatedBytes >> 20U) +
                  " MiB)";
    return file;
  }
  skip_unread_sections(file);
  file.dwarf = dwarf_begin_elf(file.elf, DWARF_C_READ, nullptr);
  if (file.dwarf == nullptr) {
    file.corrupt = dwarf_errmsg(-1);
  }
  return file;
}

void close_dwarf(DwarfFile &file) {
  if (file.dwarf != nullptr) {
    dwarf_end(file.dwarf);
  }
  if (file.elf != nullptr) {
    elf_end(file.elf);
  }
  if (file.fd >= 0) {
    ::close(file.fd);
  }
  file = DwarfFile{};
}

// Reading the signatures: the functions' DIEs, found by address where
// the addresses are known, their types described as the check needs them.
namespace {

Type describe(Dwarf_Die *die) {
  Type type;
  Dwarf_Attribute attribute;
  Dwarf_Die target;
  if (dwarf_attr_integrate(die, DW_AT_type, &attribute) == nullptr ||
      dwarf_formref_die(&attribute, &target) == nullptr) {
    type.name = "void";
    type.kind = Type::none;
    return type;
  }
  const char *as_written = dwarf_diename(&target);
  Dwarf_Die peeled;
  if (dwarf_peel_type(&target, &peeled) != 0) {
    type.name = as_written != nullptr ? as_written : "an unknown type";
    return type;
  }
  const char *base = dwarf_diename(&peeled);
  const int tag = dwarf_tag(&peeled);
  if (tag == DW_TAG_pointer_type || tag == DW_TAG_reference_type) {
    type.name = as_written != nullptr ? as_written : "a pointer";
    return type;
  }
  type.name = as_written != nullptr ? as_written : base != nullptr ? base : "an unnamed type";
  Dwarf_Word encoding = 0;
  Dwarf_Attribute encoding_attribute;
  if (tag == DW_TAG_base_type && dwarf_attr(&peeled, DW_AT_encoding, &encoding_attribute) != nullptr &&
      dwarf_formudata(&encoding_attribute, &encoding) == 0 && encoding == DW_ATE_signed) {
    type.kind = Type::signed_int;
  }
  const int size = dwarf_bytesize(&peeled);
  type.size = size > 0 ? static_cast<Dwarf_Word>(size) : 0;
  return type;
}

Signature read_signature(Dwarf_Die *function) {
  Signature signature;
  signature.result = describe(function);
  signature.bare = dwarf_hasattr_integrate(function, DW_AT_type) == 0 &&
                   dwarf_hasattr_integrate(function, DW_AT_prototyped) == 0;
  Dwarf_Die child;
  if (dwarf_child(function, &child) != 0) {
    return signature;
  }
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_formal_parameter) {
      signature.parameters.push_back(describe(&child));
      signature.bare = false;
    } else if (tag == DW_TAG_unspecified_parameters) {
      signature.unspecified = true;
      signature.bare = false;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  return signature;
}

// The defining DIE of each wanted name among the file's functions.
void find_functions(Dwarf_Die *die, const std::vector<std::string> &wanted,
                    std::map<std::string, Signature> &found, std::size_t need, int depth) {
  Dwarf_Die child;
  if (depth > 64 || dwarf_child(die, &child) != 0) {
    return;
  }
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_subprogram) {
      const char *name = dwarf_diename(&child);
      Dwarf_Attribute declaration;
      const bool is_declaration = dwarf_attr(&child, DW_AT_declaration, &declaration) != nullptr;
      Dwarf_Addr low = 0;
      const bool has_code = dwarf_lowpc(&child, &low) == 0 || dwarf_hasattr(&child, DW_AT_ranges) != 0;
      if (name != nullptr && !is_declaration && has_code && !found.contains(name)) {
        for (const std::string &w : wanted) {
          if (w == name) {
            found.emplace(w, read_signature(&child));
          }
        }
        if (found.size() >= need) {
          return;  // the four are found: the rest of the unit is not read
        }
      }
    } else if (tag == DW_TAG_namespace || tag == DW_TAG_module) {
      find_functions(&child, wanted, found, need,
                     depth + 1);  // Rust's crates, C++'s extern "C" in a namespace
      if (found.size() >= need) {
        return;
      }
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

// Whether the unit has any type at its top level: -g1 gives none.
bool has_types(Dwarf_Die *unit) {
  Dwarf_Die child;
  if (dwarf_child(unit, &child) != 0) {
    return false;
  }
  do {
    switch (dwarf_tag(&child)) {
      case DW_TAG_base_type:
      case DW_TAG_typedef:
      case DW_TAG_pointer_type:
      case DW_TAG_structure_type:
      case DW_TAG_const_type:
        return true;
      default:
        break;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  return false;
}

// The unit whose DIEs hold the functions: a skeleton's split unit, from
// its .dwo, where libdw finds it beside the file or under the unit's
// DW_AT_comp_dir; null, with the file it looked for, where it does not.
bool unit_body(Dwarf_Die *unit, Dwarf_Die *body, const std::string &folder, SignatureRead &read) {
  std::vector<std::string> &missing_dwo = read.missing_dwo;
  Dwarf_Half version = 0;
  std::uint8_t unit_type = 0;
  if (dwarf_cu_info(unit->cu, &version, &unit_type, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
      unit_type != DW_UT_skeleton) {
    *body = *unit;
    return true;
  }
  // Where libdw looks for the .dwo (beside the file, under the unit's
  // DW_AT_comp_dir, or its absolute name), nothing but a regular file is
  // to be opened: a FIFO there would block libdw's open for ever.
  Dwarf_Attribute attribute;
  {
    const char *dwo = dwarf_formstring(dwarf_attr(unit, DW_AT_dwo_name, &attribute));
    if (dwo == nullptr) {
      dwo = dwarf_formstring(dwarf_attr(unit, DW_AT_GNU_dwo_name, &attribute));
    }
    const char *dir = dwarf_formstring(dwarf_attr(unit, DW_AT_comp_dir, &attribute));
    if (dwo != nullptr) {
      std::vector<std::string> places;
      if (dwo[0] == '/') {
        places.emplace_back(dwo);
      } else {
        places.push_back(folder + "/" + dwo);
        if (dir != nullptr) {
          places.push_back(std::string(dir) + "/" + dwo);
        }
      }
      for (const std::string &place : places) {
        std::string why;
        if (!is_regular(place, why) && why != "not found") {
          if (read.unread.empty()) {
            read.unread = place;
            read.unread.append(" is ").append(why).append(", which the checker does not read");
          }
          return false;
        }
      }
    }
  }
  Dwarf_Die split{};
  if (dwarf_cu_info(unit->cu, &version, &unit_type, nullptr, &split, nullptr, nullptr, nullptr) == 0 &&
      split.cu != nullptr) {
    *body = split;
    return true;
  }
  const char *dwo = dwarf_formstring(dwarf_attr(unit, DW_AT_dwo_name, &attribute));
  if (dwo == nullptr) {
    dwo = dwarf_formstring(dwarf_attr(unit, DW_AT_GNU_dwo_name, &attribute));
  }
  const char *dir = dwarf_formstring(dwarf_attr(unit, DW_AT_comp_dir, &attribute));
  std::string where = dwo != nullptr ? dwo : "a .dwo file";
  if (dwo != nullptr && dwo[0] != '/' && dir != nullptr) {
    where = std::string(dir) + "/" + dwo;
  }
  if (std::find(missing_dwo.begin(), missing_dwo.end(), where) == missing_dwo.end()) {
    missing_dwo.push_back(where);
  }
  return false;
}

// Whether the unit's code may hold one of the addresses (all unknown: any
// unit may). A unit whose ranges hold none of them is skipped unread, and
// so is one without ranges: it has no code (types only, as a large
// header's unit may be), and every compiler gives a unit with code its
// DW_AT_low_pc and DW_AT_high_pc or DW_AT_ranges.
bool holds(Dwarf_Die *unit, Dwarf_Addr address) {
  Dwarf_Addr base = 0;
  Dwarf_Addr start = 0;
  Dwarf_Addr end = 0;
  for (std::ptrdiff_t at = 0; (at = dwarf_ranges(unit, at, &base, &start, &end)) > 0;) {
    if (address >= start && address < end) {
      return true;
    }
  }
  return false;
}

bool may_hold(Dwarf_Die *unit, const std::vector<Dwarf_Addr> &addresses) {
  return addresses.empty() ||
         std::any_of(addresses.begin(), addresses.end(), [&](Dwarf_Addr a) { return holds(unit, a); });
}

void read_unit(Dwarf_Die *unit, const std::vector<std::string> &wanted,
               const std::vector<Dwarf_Addr> &addresses, const std::string &folder, SignatureRead &read) {
  Dwarf_Die body;
  if (!unit_body(unit, &body, folder, read)) {
    return;
  }
  // A unit with code but no entry at all has line tables only (clang's -g1,
  // -gline-tables-only): the functions at its addresses are there, with no
  // types to judge.
  if (dwarf_haschildren(&body) == 0) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      if (holds(unit, addresses[i]) && !read.found.contains(wanted[i]) &&
          std::find(read.reduced.begin(), read.reduced.end(), wanted[i]) == read.reduced.end()) {
        read.reduced.push_back(wanted[i]);
      }
    }
    return;
  }
  std::vector<std::string> before;
  std::transform(read.found.begin(), read.found.end(), std::back_inserter(before),
                 [](const auto &entry) { return entry.first; });
  const auto new_here = [&](const std::string &name) {
    return std::find(before.begin(), before.end(), name) == before.end();
  };
  find_functions(&body, wanted, read.found, wanted.size() - read.reduced.size(), 0);
  bool bare = false;
  for (const auto &[name, signature] : read.found) {
    bare = bare || (signature.bare && new_here(name));
  }
  if (bare && !has_types(&body)) {
    for (auto at = read.found.begin(); at != read.found.end();) {
      if (at->second.bare && new_here(at->first)) {
        read.reduced.push_back(at->first);
        at = read.found.erase(at);
      } else {
        ++at;
      }
    }
  }
}

}  // namespace

SignatureRead read_signatures(const std::string &path, const std::string &debug_dir,
                              const std::vector<std::string> &wanted,
                              const std::vector<Dwarf_Addr> &addresses) {
  SignatureRead read;
  DwarfFile file = open_dwarf(path, debug_dir);
  read.corrupt = file.corrupt;
  read.stale = file.stale;
  read.unread = file.unread;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (file.dwarf == nullptr) {
    close_dwarf(file);
    return read;
  }
  read.has_dwarf = true;
  const auto done = [&] { return read.found.size() + read.reduced.size() == wanted.size(); };
  // Where .debug_aranges covers every address, the units it names alone.
  Dwarf_Aranges *aranges = nullptr;
  std::size_t count = 0;
  std::vector<Dwarf_Off> units;  // read already
  if (!addresses.empty() && dwarf_getaranges(file.dwarf, &aranges, &count) == 0 && count > 0) {
    for (const Dwarf_Addr a : addresses) {
      Dwarf_Die unit;
      if (dwarf_addrdie(file.dwarf, a, &unit) == nullptr) {
        break;
      }
      if (std::find(units.begin(), units.end(), dwarf_dieoffset(&unit)) == units.end()) {
        units.push_back(dwarf_dieoffset(&unit));
        read_unit(&unit, wanted, addresses, folder, read);
      }
    }
    if (done()) {
      close_dwarf(file);
      return read;
    }
  }
  dwarf_errno();  // what the aranges left is no error of the walk
  Dwarf_Off offset = 0;
  Dwarf_Off next = 0;
  std::size_t header_size = 0;
  int step = 0;
  while (!done() &&
         (step = dwarf_nextcu(file.dwarf, offset, &next, &header_size, nullptr, nullptr, nullptr)) == 0) {
    Dwarf_Die unit;
    if (dwarf_offdie(file.dwarf, offset + header_size, &unit) == nullptr) {
      step = -1;
      break;
    }
    if (std::find(units.begin(), units.end(), dwarf_dieoffset(&unit)) == units.end() &&
        may_hold(&unit, addresses)) {
      read_unit(&unit, wanted, addresses, folder, read);
    }
    offset = next;
  }
  if (step < 0) {
    read.corrupt = dwarf_errmsg(-1);
  }
  close_dwarf(file);
  return read;
}

}  // namespace check
