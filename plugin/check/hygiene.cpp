// What loads and runs, but is not what a plugin should be: warnings.
#include <elf.h>

#include <algorithm>

#include "checks.h"

namespace check {

namespace {

constexpr const char *kEntryPoints[] = {"Add", "Subtract", "Multiply", "Divide"};
constexpr std::size_t kListedAtMost = 8;

bool is_entry_point(const std::string &name) {
  return std::any_of(std::begin(kEntryPoints), std::end(kEntryPoints),
                     [&](const char *e) { return name == e; });
}

void check_exports(const ElfFacts &facts, Findings &findings) {
  std::vector<std::string> extra;
  std::size_t count = 0;
  for (const Symbol &s : facts.dynamic_symbols) {
    const bool global = s.binding == STB_GLOBAL || s.binding == STB_WEAK || s.binding == STB_GNU_UNIQUE;
    const bool visible = s.visibility == STV_DEFAULT || s.visibility == STV_PROTECTED;
    // A version node's name is an absolute symbol at 0, not an export.
    const bool version_node = s.absolute && s.value == 0 && s.type == STT_OBJECT;
    if (!s.defined || !global || !visible || version_node || is_entry_point(s.name)) {
      continue;
    }
    if (std::find(extra.begin(), extra.end(), s.name) != extra.end()) {
      continue;  // another version of the same name
    }
    ++count;
    extra.push_back(s.name);
  }
  if (count == 0) {
    return;
  }
  // In the order of names, not of the hash table, which the linker picks.
  std::sort(extra.begin(), extra.end());
  extra.resize(std::min(extra.size(), kListedAtMost));
  std::string list;
  if (count > extra.size()) {
    for (const std::string &name : extra) {
      list += name + ", ";
    }
    list += "and " + std::to_string(count - extra.size()) + " others";
  } else {
    list = join_names(extra);
  }
  add(findings, Severity::warning, "extra-exports",
      "exports " + list +
          " besides the four: build with -fvisibility=hidden, or link with an export map that makes all "
          "else local (-Wl,--version-script)");
}

void check_run_path(const ElfFacts &facts, Findings &findings) {
  for (const std::string &entry : facts.run_path) {
    if (entry.rfind("$ORIGIN", 0) == 0 || entry.rfind("${ORIGIN}", 0) == 0) {
      continue;
    }
    const std::string what =
        entry.empty() || entry[0] != '/' ? "a folder relative to the current one" : "an absolute folder";
    add(findings, Severity::warning, "absolute-run-path",
        "its run path has " + what + ", " + (entry.empty() ? "''" : entry) +
            ", which another machine or install lacks: link without it, or give a path relative to the file "
            "($ORIGIN)");
  }
}

}  // namespace

void check_hygiene(const std::string &path, const ElfFacts &facts, Findings &findings) {
  check_exports(facts, findings);
  check_run_path(facts, findings);
  if (!facts.has_gnu_stack || facts.stack_executable) {
    add(findings, Severity::warning, "executable-stack",
        std::string(facts.has_gnu_stack ? "it asks for" : "it has no PT_GNU_STACK, which means") +
            " an executable stack, which the loader then gives all of velk-cli: link with -z noexecstack, "
            "and "
            "mark assembler sources with a .note.GNU-stack section");
  }
  if (facts.text_relocations) {
    add(findings, Severity::warning, "text-relocations",
        "it has text relocations, so the loader must write to its code: compile every object with -fPIC");
  }
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name != "libvelk.so") {
    add(findings, Severity::warning, "file-name",
        "it is named " + name + ", but velk-cli opens only libvelk.so: name the file so, or install it so");
  }
}

}  // namespace check
