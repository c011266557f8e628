// What loads and runs, but is not what a plugin should be: warnings.
#include <elf.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "checks.h"
#include "defaults.h"
#include "demangle.h"
#include "load/report.h"

namespace check {

namespace {

using report::kEntryPoints;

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
  // Each as its author wrote it: a C++ name demangled.
  std::vector<std::string> names;
  names.reserve(extra.size());
  for (const Symbol *s : extra) {
    std::string text = demangled_text(s->name);
    if (text.empty()) {
      names.push_back(s->name);
    } else {
      names.push_back(std::move(text));
    }
  }
  // The line names the shortest few, so that it stays short whatever the
  // file exports (libstdc++ exports thousands of long names); the finding
  // keeps them all, as the file lists them.
  const std::size_t listed = std::min(names.size(), static_cast<std::size_t>(kExportsListed));
  std::vector<const std::string *> shortest(names.size());
  std::transform(names.begin(), names.end(), shortest.begin(), [](const std::string &name) { return &name; });
  // Of one length, in the order of names, not of the hash table, which
  // the linker picks.
  std::partial_sort(shortest.begin(), shortest.begin() + static_cast<std::ptrdiff_t>(listed), shortest.end(),
                    [](const std::string *a, const std::string *b) {
                      return a->size() != b->size() ? a->size() < b->size() : *a < *b;
                    });
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < listed; ++i) {
    shown.push_back(*shortest[i]);
  }
  std::string list;
  if (names.size() == listed) {
    list = join_names(shown);
  } else {
    for (const std::string &name : shown) {
      list += (list.empty() ? "" : ", ") + name;
    }
    const std::size_t others = names.size() - listed;
    list += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  }
  const bool any_weak_cpp =
      std::any_of(extra.begin(), extra.end(), [](const Symbol *s) { return weak_cpp(*s); });
  add(findings, "extra-exports",
      "exports " + list +
          " besides the four: " + (any_weak_cpp ? fix({"extra-exports", "weak-cpp"}) : fix("extra-exports")),
      std::move(names));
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
      add(findings, "absolute-run-path",
          "its run path has an absolute folder, " + entry +
              ", which another machine or install lacks: " + fix("absolute-run-path"));
    } else {
      add(findings, "relative-run-path",
          "its run path has " + (entry.empty() ? std::string("an empty entry") : entry) +
              ", which the loader takes relative to the current folder of whatever runs velk-cli, not to "
              "the file: " +
              fix("relative-run-path", {entry.empty() ? std::string_view("...") : std::string_view(entry)}));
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
    add(findings, "calls-exit",
        "it calls " + join_names(calls) + ": velk-cli ends without its lines if this runs; " +
            fix("calls-exit"));
  }
}

}  // namespace

void check_hygiene(const std::string &path, const ElfFacts &facts, Findings &findings) {
  check_exports(facts, findings);
  check_run_path(facts, findings);
  check_exit_calls(facts, findings);
  if (!facts.has_gnu_stack || facts.stack_executable) {
    add(findings, "executable-stack",
        std::string(facts.has_gnu_stack ? "it asks for" : "it has no PT_GNU_STACK, which means") +
            " an executable stack, which the loader then gives all of velk-cli: " + fix("executable-stack"));
  }
  if (facts.text_relocations) {
    add(findings, "text-relocations",
        "it has text relocations, so the loader must write to its code: " + fix("text-relocations"));
  }
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name != VELK_PLUGIN_FILE_NAME) {
    add(findings, "file-name",
        "it is named " + name + ", but velk-cli opens only " VELK_PLUGIN_FILE_NAME ": " + fix("file-name"));
  }
}

}  // namespace check
