// The entry points' signatures from DWARF, read with elfutils' libdw from
// the file's own debug sections or its separate debug file (dwarf_file.cpp). Types are compared by encoding
// and size, so C's int64_t, C++'s long, Rust's i64 and Go's int64 are all one type.
#include <dwarf.h>
#include <elfutils/libdw.h>

#include <algorithm>
#include <map>

#include "checks.h"
#include "dwarf_file.h"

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
  Dwarf_Die child;
  if (dwarf_child(function, &child) != 0) {
    return signature;
  }
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_formal_parameter) {
      signature.parameters.push_back(describe(&child));
    } else if (tag == DW_TAG_unspecified_parameters) {
      signature.unspecified = true;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
  return signature;
}

// The defining DIE of each wanted name among the file's functions.
void find_functions(Dwarf_Die *die, const std::vector<std::string> &wanted,
                    std::map<std::string, Signature> &found, int depth) {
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
      }
    } else if (tag == DW_TAG_namespace || tag == DW_TAG_module) {
      find_functions(&child, wanted, found, depth + 1);  // Rust's crates, C++'s extern "C" in a namespace
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

// What the DWARF of a file says: nothing (none there), the functions found,
// or why it could not be read.
struct Read {
  bool has_dwarf = false;
  std::string corrupt;  // libdw's words when it could not be read
  std::map<std::string, Signature> found;
};

Read read_file(const std::string &path, const std::vector<std::string> &wanted) {
  Read read;
  DwarfFile file = open_dwarf(path);
  read.corrupt = file.corrupt;
  if (file.dwarf == nullptr) {
    close_dwarf(file);
    return read;
  }
  read.has_dwarf = true;
  Dwarf_Off offset = 0;
  Dwarf_Off next = 0;
  std::size_t header_size = 0;
  int step = 0;
  while ((step = dwarf_nextcu(file.dwarf, offset, &next, &header_size, nullptr, nullptr, nullptr)) == 0) {
    Dwarf_Die unit;
    if (dwarf_offdie(file.dwarf, offset + header_size, &unit) == nullptr) {
      step = -1;
      break;
    }
    find_functions(&unit, wanted, read.found, 0);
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
                      Findings &findings) {
  // By file, in the order the entry points came.
  std::vector<std::string> files;
  for (const Definition &d : definitions) {
    if (std::find(files.begin(), files.end(), d.file) == files.end()) {
      files.push_back(d.file);
    }
  }
  for (const std::string &file : files) {
    std::vector<std::string> wanted;
    for (const Definition &d : definitions) {
      if (d.file == file) {
        wanted.push_back(d.name);
      }
    }
    const Read read = read_file(file, wanted);
    const std::string where = file == path ? "the file" : file;
    if (!read.corrupt.empty()) {
      add(findings, Severity::error, "corrupt-debug-info",
          "the DWARF of " + where + " cannot be read (" + read.corrupt +
              "), so the signatures were not checked: build it again");
      continue;
    }
    std::vector<std::string> unchecked;
    for (const std::string &name : wanted) {
      const auto found = read.found.find(name);
      if (found == read.found.end()) {
        unchecked.push_back(name);
      } else {
        judge(name, found->second, findings);
      }
    }
    if (!unchecked.empty()) {
      const bool one = unchecked.size() == 1;
      add(findings, Severity::note, "no-debug-info",
          std::string(one ? "the signature of " : "the signatures of ") + join_names(unchecked) +
              (one ? " was" : " were") + " not checked: " + where +
              (read.has_dwarf
                   ? (one ? " has no DWARF that describes it" : " has no DWARF that describes them")
                   : " has no DWARF") +
              "; build with -g (a separate debug file found by build ID or .gnu_debuglink serves too)");
    }
  }
}

}  // namespace check
