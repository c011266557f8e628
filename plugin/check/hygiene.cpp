// What loads and runs, but is not what a plugin should be: warnings.
#include <elf.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "checks.h"
#include "demangle.h"
#include "load/report.h"

namespace check {

namespace {

using report::kEntryPoints;

constexpr std::size_t kListedAtMost = 8;

// The C library's calls that end the process there and then. abort is not
// among them: every Rust and Go runtime, and C's assert, import it for the
// fatal error that ends velk-cli anyway, so it says nothing of the plugin.
constexpr const char *kEndsProcess[] = {"exit", "_exit", "_Exit", "quick_exit"};

bool is_entry_point(std::string_view name) {
  return std::any_of(std::begin(kEntryPoints), std::end(kEntryPoints),
                     [&](const char *e) { return name == e; });
}

// A weak C++ symbol: an inline function or template instance that a
// header, such as libstdc++'s, gives default visibility whatever the
// compiler's -fvisibility says; only an export map hides it.
bool weak_cpp(const Symbol &s) { return s.binding == STB_WEAK && s.name.starts_with("_Z"); }

void check_exports(const ElfFacts &facts, Findings &findings) {
  // A hash set: the cost grows with the exports, not with their square.
  std::unordered_set<std::string_view> seen;
  std::vector<const Symbol *> extra;
  for (const Symbol &s : facts.dynamic_symbols) {
    if (!is_exported(s) || is_entry_point(s.name)) {
      continue;
    }
    if (seen.insert(s.name).second) {  // not another version of the same name
      extra.push_back(&s);
    }
  }
  if (extra.empty()) {
    return;
  }
  const std::size_t count = extra.size();
  // In the order of names, not of the hash table, which the linker picks.
  const std::size_t listed = std::min(count, kListedAtMost);
  std::partial_sort(extra.begin(), extra.begin() + static_cast<std::ptrdiff_t>(listed), extra.end(),
                    [](const Symbol *a, const Symbol *b) { return a->name < b->name; });
  const bool any_weak_cpp =
      std::any_of(extra.begin(), extra.end(), [](const Symbol *s) { return weak_cpp(*s); });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < listed; ++i) {
    const Symbol &s = *extra[i];
    const std::string text = weak_cpp(s) ? demangle(s.name).text : "";
    names.push_back(text.empty() ? s.name : text);
  }
  std::string list;
  if (count > listed) {
    for (const std::string &name : names) {
      list += name + ", ";
    }
    list += "and " + std::to_string(count - listed) + " others";
  } else {
    list = join_names(names);
  }
  const std::string fix =
      any_weak_cpp
          ? ": link with an export map that makes all else local (-Wl,--version-script); -fvisibility=hidden "
            "does not hide the weak C++ template instances and inline functions that headers, such as "
            "libstdc++'s, give default visibility"
          : ": build with -fvisibility=hidden, or link with an export map that makes all else local "
            "(-Wl,--version-script)";
  add(findings, Severity::warning, "extra-exports", "exports " + list + " besides the four" + fix);
}

// $ORIGIN, or ${ORIGIN}, alone or followed by a slash: the file's folder.
bool from_origin(std::string_view entry) {
  constexpr std::string_view kOrigins[] = {"$ORIGIN", "${ORIGIN}"};
  return std::ranges::any_of(kOrigins, [&](std::string_view origin) {
    return entry.starts_with(origin) && (entry.size() == origin.size() || entry[origin.size()] == '/');
  });
}

void check_run_path(const ElfFacts &facts, Findings &findings) {
  for (const std::string &entry : facts.run_path) {
    if (from_origin(entry)) {
      continue;
    }
    if (!entry.empty() && entry[0] == '/') {
      add(findings, Severity::warning, "absolute-run-path",
          "its run path has an absolute folder, " + entry +
              ", which another machine or install lacks: link without it, or give a path relative to the "
              "file ($ORIGIN)");
    } else {
      add(findings, Severity::warning, "relative-run-path",
          "its run path has " + (entry.empty() ? std::string("an empty entry") : entry) +
              ", which the loader takes relative to the current folder of whatever runs velk-cli, not to "
              "the file: give a path relative to the file ($ORIGIN/" +
              (entry.empty() ? std::string("...") : entry) + "), or link without it");
    }
  }
}

void check_exit_calls(const ElfFacts &facts, Findings &findings) {
  std::vector<std::string> calls;
  for (const char *name : kEndsProcess) {
    const bool called = std::any_of(facts.dynamic_symbols.begin(), facts.dynamic_symbols.end(),
                                    [&](const Symbol &s) { return !s.defined && s.name == name; });
    if (called) {
      calls.emplace_back(name);
    }
  }
  if (!calls.empty()) {
    add(findings, Severity::warning, "calls-exit",
        "it calls " + join_names(calls) +
            ": velk-cli ends without its lines if this runs; return a result instead, and leave ending the "
            "process to velk-cli");
  }
}

}  // namespace

void check_hygiene(const std::string &path, const ElfFacts &facts, Findings &findings) {
  check_exports(facts, findings);
  check_run_path(facts, findings);
  check_exit_calls(facts, findings);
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
  if (name != VELK_PLUGIN_FILE_NAME) {
    add(findings, Severity::warning, "file-name",
        "it is named " + name +
            ", but velk-cli opens only " VELK_PLUGIN_FILE_NAME ": name the file so, or install it so");
  }
}

}  // namespace check
