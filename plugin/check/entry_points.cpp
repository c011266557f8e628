// The four entry points: each must resolve, from the plugin's handle, to a
// function under its plain C name. What the loader resolved (in the helper)
// is the truth for velk-cli; the file's own symbol tables say why a name
// is missing: a C++ name, a hidden or static definition, a misspelling.
#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "checks.h"

namespace check {

namespace {

constexpr const char *kEntryPoints[] = {"Add", "Subtract", "Multiply", "Divide"};

// The C++ function name that a mangled symbol stands for, without its
// scopes and parameters ("Add" for _Z3Addll and _ZN2ns3AddEll), with the
// whole demangled text; empty for a name that is not C++'s.
struct Demangled {
  std::string base;
  std::string text;
};

Demangled demangle(const std::string &symbol) {
  if (symbol.rfind("_Z", 0) != 0) {
    return {};
  }
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
  if (status != 0 || text == nullptr) {
    return {};
  }
  const std::string full = text.get();
  // The parameter list is the last balanced (...) of a function's name.
  std::size_t end = full.rfind(')');
  if (end == std::string::npos) {
    return {};
  }
  int depth = 0;
  std::size_t open = std::string::npos;
  for (std::size_t i = end + 1; i-- > 0;) {
    if (full[i] == ')') {
      ++depth;
    } else if (full[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) {
    return {};
  }
  std::string name = full.substr(0, open);
  const std::size_t scope = name.rfind("::");
  if (scope != std::string::npos) {
    name.erase(0, scope + 2);
  }
  return {name, full};
}

bool exported(const Symbol &s) {
  return s.defined && (s.binding == STB_GLOBAL || s.binding == STB_WEAK || s.binding == STB_GNU_UNIQUE) &&
         (s.visibility == STV_DEFAULT || s.visibility == STV_PROTECTED);
}

const Symbol *find_exported(const std::vector<Symbol> &symbols, const std::string &name) {
  const auto found = std::find_if(symbols.begin(), symbols.end(),
                                  [&](const Symbol &s) { return s.name == name && exported(s); });
  return found != symbols.end() ? &*found : nullptr;
}

std::size_t distance(const std::string &a, const std::string &b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Why name is not what the loader finds, from the file's symbols.
void explain_missing(const std::string &name, const ElfFacts &facts, Findings &findings) {
  for (const Symbol &s : facts.dynamic_symbols) {
    const Demangled d = demangle(s.name);
    if (exported(s) && d.base == name) {
      add(findings, Severity::error, "mangled-entry-point",
          name + " is defined only under the C++ name " + s.name + " (" + d.text +
              "): declare it extern \"C\", or include velk/plugin.h, which does");
      return;
    }
  }
  const auto local = std::find_if(facts.symbol_table.begin(), facts.symbol_table.end(), [&](const Symbol &s) {
    return s.defined && (s.name == name || demangle(s.name).base == name) &&
           (s.type == STT_FUNC || s.type == STT_GNU_IFUNC);
  });
  if (local != facts.symbol_table.end()) {
    const std::string as = local->name == name ? "" : " (as " + local->name + ")";
    add(findings, Severity::error, "hidden-entry-point",
        std::string(name).append(" is defined").append(as) +
            " but not exported: it is static, hidden or in an unnamed namespace; define it at file scope "
            "with "
            "VELK_PLUGIN_EXPORT, as velk/plugin.h declares it");
    return;
  }
  std::vector<std::string> close;
  for (const std::vector<Symbol> *table : {&facts.dynamic_symbols, &facts.symbol_table}) {
    for (const Symbol &s : *table) {
      const Demangled d = demangle(s.name);
      const std::string &candidate = d.base.empty() ? s.name : d.base;
      if (s.defined && (s.type == STT_FUNC || s.type == STT_OBJECT) && distance(candidate, name) <= 2 &&
          std::find(close.begin(), close.end(), s.name) == close.end()) {
        close.push_back(s.name);
      }
    }
  }
  std::string text = name + " is not defined in the file or in a library it needs";
  if (!close.empty()) {
    text += "; the closest defined names: " + join_names(close);
  }
  add(findings, Severity::error, "missing-entry-point",
      text + ": define " + name + " as velk/plugin.h declares it");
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
                                           const LoadResult &load, Findings &findings) {
  std::vector<Definition> definitions;
  for (const char *entry : kEntryPoints) {
    const std::string name = entry;
    if (load.status != LoadStatus::opened) {
      // Without the loader's answer, the file's own table: a library it
      // needs may define what it lacks, which only the loader can tell.
      const Symbol *own = find_exported(facts.dynamic_symbols, name);
      if (own != nullptr && own->type != STT_FUNC && own->type != STT_GNU_IFUNC) {
        add(findings, Severity::error, "not-a-function",
            name + " is " + type_name(own->type) + ", not a function: define it as a function");
      } else if (own == nullptr && facts.needed.empty()) {
        explain_missing(name, facts, findings);
      } else if (own != nullptr) {
        definitions.push_back({name, path});
      }
      continue;
    }
    const auto resolved = std::find_if(load.entries.begin(), load.entries.end(),
                                       [&](const Resolved &r) { return r.name == name; });
    if (resolved == load.entries.end() ||
        (!resolved->found && !resolved->null_address && !resolved->outside)) {
      explain_missing(name, facts, findings);
      continue;
    }
    if (resolved->null_address || resolved->outside) {
      const std::string where =
          resolved->null_address ? "address 0" : "an address in no file the loader opened";
      add(findings, Severity::error, "not-a-function",
          std::string(name).append(" resolves to ").append(where) +
              " (an absolute symbol), not a function: define it as a function");
      continue;
    }
    if (resolved->type != STT_FUNC && resolved->type != STT_GNU_IFUNC) {
      const std::string where = resolved->file == path ? "" : " in " + resolved->file;
      add(findings, Severity::error, "not-a-function",
          std::string(name).append(" is ").append(type_name(resolved->type)).append(where) +
              ", not a function: define it as a function");
      continue;
    }
    // The loader names a library as it found it: $ORIGIN/.. and all.
    const std::string file = std::filesystem::path(resolved->file).lexically_normal().string();
    if (file != path) {
      add(findings, Severity::note, "defined-elsewhere",
          std::string(name).append(" is defined in ").append(file) + ", a library the file needs");
    }
    definitions.push_back({name, file});
  }
  return definitions;
}

}  // namespace check
