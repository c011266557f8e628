// The entry points' signatures from DWARF, read with elfutils' libdw from
// the file's own debug sections or its separate debug file (dwarf_file.cpp). Types are compared by encoding
// and size, so C's int64_t, C++'s long, Rust's i64 and Go's int64 are all one type.
#include <dwarf.h>
#include <elfutils/libdw.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>

#include "checks.h"
#include "dwarf_file.h"
#include "regular_file.h"

namespace check {

namespace {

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

// What the DWARF of a file says: nothing (none there), the functions found,
// or why it could not be read.
struct Read {
  bool has_dwarf = false;
  std::string corrupt;  // libdw's words when it could not be read
  std::map<std::string, Signature> found;
  std::vector<std::string> reduced;      // found, but with no types to judge
  std::vector<std::string> missing_dwo;  // split DWARF not found, by path
  std::vector<std::string> stale;        // .gnu_debuglink files not used
  std::string unread;                    // why DWARF there was not read
};

// The unit whose DIEs hold the functions: a skeleton's split unit, from
// its .dwo, where libdw finds it beside the file or under the unit's
// DW_AT_comp_dir; null, with the file it looked for, where it does not.
bool unit_body(Dwarf_Die *unit, Dwarf_Die *body, const std::string &folder, Read &read) {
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
            read.unread = place + " is " + why + ", which the checker does not read";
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
               const std::vector<Dwarf_Addr> &addresses, const std::string &folder, Read &read) {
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

Read read_file(const std::string &path, const std::string &debug_dir, const std::vector<std::string> &wanted,
               const std::vector<Dwarf_Addr> &addresses) {
  Read read;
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

std::string written(const Signature &s) {
  std::string out = s.result.name + " (";
  for (std::size_t i = 0; i < s.parameters.size(); ++i) {
    out += (i > 0 ? ", " : "") + s.parameters[i].name;
  }
  if (s.unspecified) {
    out += s.parameters.empty() ? "unspecified" : ", ...";
  }
  return out + ")";
}

enum class Fit { right, narrow, wrong };

Fit fit(const Type &t) {
  if (t.kind == Type::signed_int && t.size == 8) {
    return Fit::right;
  }
  if (t.kind == Type::signed_int && t.size == 4) {
    return Fit::narrow;
  }
  return Fit::wrong;
}

void judge(const std::string &name, const Signature &s, Findings &findings) {
  Fit worst = fit(s.result);
  for (const Type &p : s.parameters) {
    worst = std::max(worst, fit(p));
  }
  if (s.parameters.size() != 2 || s.unspecified) {
    worst = Fit::wrong;
  }
  const std::string want = "int64_t (int64_t, int64_t)";
  if (worst == Fit::wrong) {
    add(findings, Severity::error, "wrong-signature",
        name + " is " + written(s) + ", not " + want +
            ": velk-cli passes two signed 64-bit integers and reads one back; define it as velk/plugin.h "
            "declares it");
  } else if (worst == Fit::narrow) {
    add(findings, Severity::warning, "narrow-signature",
        name + " is " + written(s) + ", with signed 32-bit integers, not " + want +
            ": right for velk-cli's 10 and 5 on x86-64 and AArch64, but not for every operand or result; "
            "use int64_t");
  }
}

}  // namespace

void check_signatures(const std::string &path, const std::vector<Definition> &definitions,
                      const std::string &debug_dir, Findings &findings) {
  // By file, in the order the entry points came.
  std::vector<std::string> files;
  for (const Definition &d : definitions) {
    if (std::find(files.begin(), files.end(), d.file) == files.end()) {
      files.push_back(d.file);
    }
  }
  for (const std::string &file : files) {
    std::vector<std::string> wanted;
    std::vector<Dwarf_Addr> addresses;  // all of them, or none
    bool all_known = true;
    for (const Definition &d : definitions) {
      if (d.file == file) {
        wanted.push_back(d.name);
        addresses.push_back(d.address);
        all_known = all_known && d.address != 0;
      }
    }
    if (!all_known) {
      addresses.clear();
    }
    const Read read = read_file(file, debug_dir, wanted, addresses);
    const std::string where = file == path ? "the file" : file;
    for (const std::string &stale : read.stale) {
      add(findings, Severity::note, "stale-debug-file",
          std::string("the .gnu_debuglink of ")
              .append(where)
              .append(" names ")
              .append(stale)
              .append(
                  ", whose CRC is not the one it records: another build's debug file, not used; split the "
                  "debug file from this build again"));
    }
    if (!read.corrupt.empty()) {
      add(findings, Severity::error, "corrupt-debug-info",
          "the DWARF of " + where + " cannot be read (" + read.corrupt +
              "), so the signatures were not checked: build it again");
      continue;
    }
    std::vector<std::string> unchecked;
    for (const std::string &name : wanted) {
      const auto found = read.found.find(name);
      if (found != read.found.end()) {
        judge(name, found->second, findings);
      } else if (std::find(read.reduced.begin(), read.reduced.end(), name) == read.reduced.end()) {
        unchecked.push_back(name);
      }
    }
    const auto not_checked = [](const std::vector<std::string> &names) {
      const bool one = names.size() == 1;
      return std::string(one ? "the signature of " : "the signatures of ") + join_names(names) +
             (one ? " was" : " were") + " not checked: ";
    };
    if (!read.reduced.empty()) {
      std::vector<std::string> reduced;
      for (const std::string &name : wanted) {  // in the entry points' order
        if (std::find(read.reduced.begin(), read.reduced.end(), name) != read.reduced.end()) {
          reduced.push_back(name);
        }
      }
      add(findings, Severity::note, "no-debug-info",
          not_checked(reduced) + "the debug info of " + where +
              " has no types (-g1, or Rust's -C debuginfo=1): build with -g2 (Rust: -C debuginfo=2)");
    }
    if (unchecked.empty()) {
      continue;
    }
    if (!read.unread.empty()) {
      add(findings, Severity::note, "no-debug-info",
          not_checked(unchecked) + "the DWARF of " + where + " was not read: " + read.unread +
              "; keep the debug files it names regular files, and its debug sections of a sane size");
      continue;
    }
    if (!read.missing_dwo.empty()) {
      add(findings, Severity::note, "no-debug-info",
          not_checked(unchecked) + where + " keeps its DWARF in split files (-gsplit-dwarf), and " +
              join_names(read.missing_dwo) + (read.missing_dwo.size() == 1 ? " is" : " are") +
              " missing: keep the .dwo files beside it or where the build left them, or build without "
              "-gsplit-dwarf");
      continue;
    }
    add(findings, Severity::note, "no-debug-info",
        not_checked(unchecked) + where +
            (read.has_dwarf ? (unchecked.size() == 1 ? " has no DWARF that describes it"
                                                     : " has no DWARF that describes them")
                            : " has no DWARF") +
            "; build with -g (a separate debug file found by build ID or .gnu_debuglink serves too)");
  }
}

}  // namespace check
