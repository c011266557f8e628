// The four entry points: each must resolve, from the plugin's handle, to a
// function under its plain C name. What the loader resolved (in the helper)
// is the truth for velk-cli; the file's own symbol tables say why a name
// is missing: a C++ name, a hidden or static definition, a misspelling.
#include <elf.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "checks.h"
#include "defaults.h"
#include "demangle.h"
#include "dependencies.h"
#include "load/report.h"

namespace check {

namespace {

using report::kEntryPoints;

const Symbol *find_exported(const std::vector<Symbol> &symbols, const std::string &name) {
  const auto found = std::find_if(symbols.begin(), symbols.end(),
                                  [&](const Symbol &s) { return s.name == name && is_exported(s); });
  return found != symbols.end() ? &*found : nullptr;
}

// The edit distance of a and b, ignoring case, or limit + 1 for any that
// is more: a row whose least entry passes the limit ends the count.
std::size_t distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > limit) {
    return limit + 1;
  }
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      least = std::min(least, row[j]);
      diagonal = above;
    }
    if (least > limit) {
      return limit + 1;
    }
  }
  return std::min(row[b.size()], limit + 1);
}

// Names the author may have meant: defined functions and data whose name,
// or C++ function name, is at most a third of name's length away; the
// closest 3, demangled. Each symbol costs a look at its length, and a
// distance only when the lengths are close.

std::vector<std::string> close_names(const std::string &name, const ElfFacts &facts) {
  const std::size_t limit = name.size() / 3;
  struct Close {
    std::size_t distance;
    const std::string *symbol;
  };
  std::vector<Close> close;
  std::unordered_set<std::string_view> seen;
  for (const std::vector<Symbol> *table : {&facts.dynamic_symbols, &facts.symbol_table}) {
    for (const Symbol &s : *table) {
      if (!s.defined || (s.type != STT_FUNC && s.type != STT_OBJECT)) {
        continue;
      }
      const std::string_view candidate = s.name.starts_with("_Z") ? mangled_base(s.name) : s.name;
      if (candidate.empty() || candidate == name) {
        continue;  // the name itself, in the symbol table only: not a guess
      }
      const std::size_t d = distance(candidate, name, limit);
      if (d <= limit && seen.insert(s.name).second) {
        close.push_back({d, &s.name});
      }
    }
  }
  std::sort(close.begin(), close.end(), [](const Close &a, const Close &b) {
    return a.distance != b.distance ? a.distance < b.distance : *a.symbol < *b.symbol;
  });
  close.resize(std::min(close.size(), static_cast<std::size_t>(kCloseNamesListed)));
  std::vector<std::string> shown;
  for (const Close &c : close) {
    const Demangled d = demangle(*c.symbol);
    shown.push_back(d.text.empty() ? *c.symbol : d.text);
  }
  return shown;
}

// Why name is not what the loader finds, from the file's symbols: a C++
// name or a definition that is not exported, said here (true); or not
// defined at all (false), which the caller says.
bool explain_missing(const std::string &name, const ElfFacts &facts, Findings &findings) {
  for (const Symbol &s : facts.dynamic_symbols) {
    if (!is_exported(s) || mangled_base(s.name) != name) {
      continue;
    }
    const Demangled d = demangle(s.name);
    if (d.base != name) {
      continue;
    }
    if (d.qualified.find("::") != std::string::npos) {
      // A member function keeps its C++ name whatever extern "C" says.
      add(findings, "mangled-entry-point",
          std::string(name)
              .append(" is defined only as ")
              .append(d.qualified)
              .append(", a C++ member or scoped function (")
              .append(s.name)
              .append(", ")
              .append(d.text)
              .append("): ")
              .append(fix({"mangled-entry-point", "member"}, {name})));
    } else {
      add(findings, "mangled-entry-point",
          name + " is defined only under the C++ name " + s.name + " (" + d.text +
              "): " + fix("mangled-entry-point"));
    }
    return true;
  }
  // Not exported: local to the file, or not of default visibility. A
  // global default definition that the loader still does not find is
  // none of these, and the missing line says what there is.
  const auto local = std::find_if(facts.symbol_table.begin(), facts.symbol_table.end(), [&](const Symbol &s) {
    const bool named = s.name == name || (mangled_base(s.name) == name && demangle(s.name).base == name);
    return s.defined && named && (s.type == STT_FUNC || s.type == STT_GNU_IFUNC) &&
           (s.binding == STB_LOCAL || s.visibility != STV_DEFAULT);
  });
  if (local == facts.symbol_table.end()) {
    return false;
  }
  const std::string as = local->name == name ? "" : " (as " + local->name + ")";
  const std::string why =
      local->binding == STB_LOCAL
          ? "it is local to the file: static, in an unnamed namespace, or made local by an "
            "export map"
          : "its visibility is not default (-fvisibility=hidden, or a hidden attribute)";
  add(findings, "hidden-entry-point",
      std::string(name).append(" is defined").append(as) + " but not exported: " + why + "; " +
          fix("hidden-entry-point"));
  return true;
}

void report_missing(const std::vector<std::string> &missing, const ElfFacts &facts, Findings &findings) {
  if (missing.size() == std::size(kEntryPoints)) {
    // No plugin at all, or not yet one: the four in one line, with no
    // guesses from a file that has none of them.
    add(findings, "missing-entry-point",
        "none of " + join_names(missing) +
            " is defined in the file or in a library it needs: " + fix({"missing-entry-point", "none"}));
    return;
  }
  for (const std::string &name : missing) {
    std::string text = name + " is not defined in the file or in a library it needs";
    const std::vector<std::string> close = close_names(name, facts);
    if (!close.empty()) {
      text += std::string("; the closest defined ") + (close.size() == 1 ? "name: " : "names: ") +
              join_names(close);
    }
    text.append(": ").append(fix("missing-entry-point", {name}));
    add(findings, "missing-entry-point", std::move(text));
  }
}

std::string type_name(unsigned type) {
  switch (type) {
    case STT_OBJECT:
      return "a data object";
    case STT_TLS:
      return "a thread-local variable";
    case STT_SECTION:
      return "a section";
    case STT_NOTYPE:
      return "a symbol of no type";
    default:
      return "a symbol of type " + std::to_string(type);
  }
}

}  // namespace

std::vector<Definition> check_entry_points(const std::string &path, const ElfFacts &facts,
                                           const LoadResult &load, const Scope &scope, Findings &findings) {
  std::vector<Definition> definitions;
  std::vector<std::string> missing;
  const auto explain = [&](const std::string &name) {
    if (!explain_missing(name, facts, findings)) {
      missing.push_back(name);
    }
  };
  // What the file and the libraries it needs define, read without running
  // any of them: the verdict that stands whatever the load reports, since
  // code the load runs may write the report.
  const bool scope_whole = scope.not_found.empty();
  const auto judge_static = [&](const std::string &name) {
    const std::optional<Provider> found = provider(scope, name);
    if (!found && !scope.searched && !facts.needed.empty()) {
      return;  // a library it needs, of a machine the checker does not know, may define it
    }
    if (!found) {
      explain(name);
      return;
    }
    const std::string where = found->file == path ? "" : " in " + found->file;
    if (found->symbol.type != STT_FUNC && found->symbol.type != STT_GNU_IFUNC) {
      add(findings, "not-a-function",
          name + " is " + type_name(found->symbol.type) + where +
              ", not a function: " + fix("not-a-function"));
      return;
    }
    if (found->file != path) {
      add(findings, "defined-elsewhere",
          std::string(name).append(" is defined in ").append(found->file) + ", a library the file needs");
    }
    definitions.push_back({name, found->file, found->symbol.value});
  };
  for (const char *entry : kEntryPoints) {
    const std::string name = entry;
    if (load.status != LoadStatus::opened) {
      judge_static(name);
      continue;
    }
    const auto resolved = std::find_if(load.entries.begin(), load.entries.end(),
                                       [&](const Resolved &r) { return r.name == name; });
    if (resolved == load.entries.end() ||
        (!resolved->found && !resolved->null_address && !resolved->outside)) {
      explain(name);
      continue;
    }
    if (resolved->null_address || resolved->outside) {
      const std::string where =
          resolved->null_address ? "address 0" : "an address in no file the loader opened";
      add(findings, "not-a-function",
          std::string(name).append(" resolves to ").append(where) +
              " (an absolute symbol), not a function: " + fix("not-a-function"));
      continue;
    }
    // The loader names a library as it found it: $ORIGIN/.. and all.
    const std::string file = std::filesystem::path(resolved->file).lexically_normal().string();
    // A name the load found where nothing defines it: the report is not
    // the loader's. The file's own verdict is given instead.
    if ((scope_whole && !provider(scope, name)) || !file_exports(scope, file, name)) {
      add(findings, "bad-load-report",
          std::string("the load reported ")
              .append(name)
              .append(" defined in ")
              .append(file)
              .append(", which defines no ")
              .append(name)
              .append(": code that ran in the load (a constructor) wrote the report, so nothing the load "
                      "told is to be trusted; ")
              .append(fix("bad-load-report")));
      judge_static(name);
      continue;
    }
    if (resolved->type != STT_FUNC && resolved->type != STT_GNU_IFUNC) {
      const std::string where = file == path ? "" : " in " + file;
      add(findings, "not-a-function",
          std::string(name).append(" is ").append(type_name(resolved->type)).append(where) +
              ", not a function: " + fix("not-a-function"));
      continue;
    }
    if (file != path) {
      add(findings, "defined-elsewhere",
          std::string(name).append(" is defined in ").append(file) + ", a library the file needs");
    }
    // The address of its definition, where the plugin defines it, finds
    // its DWARF without reading all of the file's.
    const Symbol *own = file == path ? find_exported(facts.dynamic_symbols, name) : nullptr;
    definitions.push_back({name, file, own != nullptr ? own->value : 0});
  }
  report_missing(missing, facts, findings);
  return definitions;
}

}  // namespace check
