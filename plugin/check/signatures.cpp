// The entry points' signatures judged, as DWARF gives them (read in
// dwarf_file.cpp). Types are compared by encoding and size, so C's
// int64_t, C++'s long, Rust's i64 and Go's int64 are all one type.
#include <algorithm>
#include <cstddef>

#include "checks.h"
#include "dwarf_file.h"

namespace check {

namespace {

// Spells a signature the way the findings quote it, result first. An unspecified list with no
// parameters gives "int (unspecified)", and one that follows known parameters gives "int (int,
// ...)".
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

// Ordered from best to worst, because judge() keeps the worst fit with std::max, which compares
// the enumerators by position. A new value has to go in at its rank.
enum class Fit { right, narrow, wrong };

// Only signed integers can fit: 8 bytes is right and 4 is narrow. Other kinds are wrong even at 8
// bytes, and so are signed integers of other sizes, such as 2 bytes.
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
  // The result counts like a parameter, so an int64_t function that takes one 4-byte int is narrow
  // as a whole. At most one finding is added for each name, and none where everything fits.
  Fit worst = fit(s.result);
  for (const Type &p : s.parameters) {
    worst = std::max(worst, fit(p));
  }
  // This overrides the fit of the single types: three int64_t parameters are each right, yet the
  // signature is wrong.
  if (s.parameters.size() != 2 || s.unspecified) {
    worst = Fit::wrong;
  }
  const std::string want = "int64_t (int64_t, int64_t)";
  if (worst == Fit::wrong) {
    add(findings, "wrong-signature",
        name + " is " + written(s) + ", not " + want +
            ": velk-cli passes two signed 64-bit integers and reads one back; " + fix("wrong-signature"));
  } else if (worst == Fit::narrow) {
    add(findings, "narrow-signature",
        name + " is " + written(s) + ", with signed 32-bit integers, not " + want +
            ": right for velk-cli's 10 and 5 on x86-64 and AArch64, but not for every operand or result; " +
            fix("narrow-signature"));
  }
}

// Starts a sentence that the caller finishes with the reason, hence the colon and space at its
// end. It expects at least one name, which judge_file() makes sure of.
std::string not_checked(const std::vector<std::string> &names) {
  const bool one = names.size() == 1;
  return std::string(one ? "the signature of " : "the signatures of ") + join_names(names) +
         (one ? " was" : " were") + " not checked: ";
}

bool contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Why the signatures of names were not checked, where no DWARF of where
// describes them.
void report_unchecked(const std::vector<std::string> &names, const std::string &where,
                      const SignatureRead &read, Findings &findings) {
  // The cases run from the most specific reason to the most general and exclude each other, so all
  // the names share one finding.
  if (!read.unread.empty()) {
    add(findings, "no-debug-info",
        not_checked(names) + "the DWARF of " + where + " was not read: " + read.unread + "; " +
            fix({"no-debug-info", "unread"}));
  } else if (!read.missing_dwo.empty()) {
    add(findings, "no-debug-info",
        not_checked(names) + where + " keeps its DWARF in split files (-gsplit-dwarf), and " +
            join_names(read.missing_dwo) + (read.missing_dwo.size() == 1 ? " is" : " are") +
            " missing: " + fix({"no-debug-info", "split"}));
  } else {
    add(findings, "no-debug-info",
        not_checked(names) + where +
            (read.has_dwarf ? (names.size() == 1 ? " has no DWARF that describes it"
                                                 : " has no DWARF that describes them")
                            : " has no DWARF") +
            "; " + fix("no-debug-info"));
  }
}

// What the DWARF of one file says of the entry points it defines (wanted).
void judge_file(const std::vector<std::string> &wanted, const std::string &where, const SignatureRead &read,
                Findings &findings) {
  // Reported ahead of the corrupt case, whose early return would otherwise drop it. A stale debug
  // file does not stop the judging below.
  for (const std::string &stale : read.stale) {
    add(findings, "stale-debug-file",
        std::string("the .gnu_debuglink of ").append(where).append(" names ").append(stale) +
            ", whose CRC is not the one it records: another build's debug file, not used; " +
            fix("stale-debug-file"));
  }
  if (!read.corrupt.empty()) {
    add(findings, "corrupt-debug-info",
        "the DWARF of " + where + " cannot be read (" + read.corrupt +
            "), so the signatures were not checked: " + fix("corrupt-debug-info"));
    return;
  }
  std::vector<std::string> unchecked;
  std::vector<std::string> reduced;  // in the entry points' order
  // Each name takes one path: a signature that was found is judged even if the name is also listed
  // as reduced. The other two groups are collected so that each gives one finding, not one per
  // name.
  for (const std::string &name : wanted) {
    const auto found = read.found.find(name);
    if (found != read.found.end()) {
      judge(name, found->second, findings);
    } else if (contains(read.reduced, name)) {
      reduced.push_back(name);
    } else {
      unchecked.push_back(name);
    }
  }
  if (!reduced.empty()) {
    add(findings, "no-debug-info",
        not_checked(reduced) + "the debug info of " + where +
            " has no types (-g1, or Rust's -C debuginfo=1): " + fix({"no-debug-info", "reduced"}));
  }
  if (!unchecked.empty()) {
    report_unchecked(unchecked, where, read, findings);
  }
}

}  // namespace

// Groups the entry points by defining file, so that each file's DWARF is read once for all of its
// names. With Add in one library and the other three in a second, the second is read with those
// three as wanted.
void check_signatures(const std::string &path, const std::vector<Definition> &definitions,
                      const std::string &debug_dir, Findings &findings) {
  // By file, in the order the entry points came.
  std::vector<std::string> files;
  for (const Definition &d : definitions) {
    if (!contains(files, d.file)) {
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
        // Address 0 stands for unknown. A single unknown empties the whole list below, so
        // addresses either matches wanted index by index or is empty.
        all_known = all_known && d.address != 0;
      }
    }
    if (!all_known) {
      addresses.clear();
    }
    // The file being checked is called "the file" in the findings, and any other goes by its own
    // path.
    judge_file(wanted, file == path ? "the file" : file, read_signatures(file, debug_dir, wanted, addresses),
               findings);
  }
}

}  // namespace check
