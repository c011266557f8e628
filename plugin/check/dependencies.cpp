/*
 * Works out which libraries a file would be loaded with, and which of them exports a name, by
 * reading ELF files and the loader's cache alone. find_scope walks the needed names breadth first,
 * handing each new one to search, which tries folder after folder until candidate accepts a file.
 * The Scope it returns is what provider and file_exports then look through. The cache is read once
 * per process and shared by all searches; everything else is passed along as arguments.
 */
#include "dependencies.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "regular_file.h"
#include "split.h"

namespace check {

namespace {

// More than any plugin needs; a file that names more is not followed
// further, so that a crafted one costs bounded time.
constexpr std::size_t kMaxLibraries = 256;
constexpr std::size_t kMaxCacheBytes = std::size_t{64} << 20;

// The loader's cache, new format ("glibc-ld.so.cache1.1"): a header, then
// entries of a flags word, the offsets of the name and of the path in the
// file, a word unused and the hardware capabilities, in the host's order.
struct CacheEntry {
  std::string name;
  std::string path;
};

// A cache that is missing, unreadable or cut short is no error: the entries read up to that point
// are returned, perhaps none, and search goes on to the default folders.
std::vector<CacheEntry> read_cache(const char *file) {
  std::vector<CacheEntry> entries;
  std::string why;
  const int fd = open_regular(file, why);
  if (fd < 0) {
    return entries;
  }
  std::string bytes;
  char chunk[65536];
  ssize_t n = 0;
  // The size is tested before each read, so the last chunk may pass the limit by less than 64 KiB.
  // An interrupted read appends nothing and is tried again.
  while (bytes.size() < kMaxCacheBytes &&
         ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))) {
    bytes.append(chunk, n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  constexpr std::string_view kMagic = "glibc-ld.so.cache1.1";
  constexpr std::size_t kHeader = 48;
  constexpr std::size_t kEntry = 24;
  const std::size_t start = bytes.find(kMagic);  // after an old-format part, where there is one
  // The whole header must be there, since word checks no bounds itself.
  if (start == std::string::npos || bytes.size() - start < kHeader) {
    return entries;
  }
  // Copied byte by byte with memcpy, as the offset need not be aligned for a 32-bit read.
  const auto word = [&](std::size_t at) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, sizeof w);
    return w;
  };
  const std::uint32_t count = word(start + kMagic.size());
  // An offset past the end, or a string with no terminating NUL, gives an empty string, and the
  // entry is then dropped below.
  const auto string_at = [&](std::uint32_t offset) -> std::string {
    if (offset >= bytes.size()) {
      return {};
    }
    const std::size_t end = bytes.find('\0', offset);
    return end == std::string::npos ? std::string() : bytes.substr(offset, end - offset);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = start + kHeader + i * kEntry;
    // The count comes from the file and is not relied on: with start 0, entry 2 begins at 48 + 2 *
    // 24 = 96 and is read only if the file has at least 120 bytes.
    if (at + kEntry > bytes.size()) {
      break;
    }
    CacheEntry entry{string_at(word(at + 4)), string_at(word(at + 8))};
    if (!entry.name.empty() && entry.path.starts_with('/')) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

const std::vector<CacheEntry> &cache() {
  static const std::vector<CacheEntry> entries = read_cache("/etc/ld.so.cache");
  return entries;
}

// For "/libx.so" the slash is at 0 and the cut would leave nothing, which search takes for a
// dropped folder; hence "/".
std::string folder_of(const std::string &file) {
  const std::size_t slash = file.rfind('/');
  return slash == 0 ? "/" : file.substr(0, slash);
}

// $ORIGIN, $LIB and $PLATFORM, in both spellings, as the loader expands
// them; empty for an entry the loader would drop.
std::string expand(std::string_view entry, const std::string &origin, const Machine &machine) {
  // Values go to out and are not scanned again, so a '$' in the origin folder's own name stays as
  // it is. With origin /opt/app, "$ORIGIN/../lib" becomes "/opt/app/../lib".
  std::string out;
  while (!entry.empty()) {
    const std::size_t dollar = entry.find('$');
    out.append(entry.substr(0, dollar));
    if (dollar == std::string_view::npos) {
      break;
    }
    entry.remove_prefix(dollar + 1);
    bool matched = false;
    const std::string lib = std::string("lib/") + machine.multiarch;
    for (const auto &[token, value] : {std::pair<std::string_view, std::string>{"ORIGIN", origin},
                                       {"LIB", lib},
                                       {"PLATFORM", machine.name}}) {
      std::string braced(1, '{');
      braced.append(token).push_back('}');
      // The unbraced form counts only where the name ends there: "$LIB/x" is $LIB, but "$LIBS"
      // matches no token and empties the whole entry.
      if (entry.starts_with(braced)) {
        entry.remove_prefix(braced.size());
      } else if (entry.starts_with(token) &&
                 (entry.size() == token.size() ||
                  !(std::isalnum(static_cast<unsigned char>(entry[token.size()])) != 0 ||
                    entry[token.size()] == '_'))) {
        entry.remove_prefix(token.size());
      } else {
        continue;
      }
      out += value;
      matched = true;
      break;
    }
    if (!matched) {
      return {};  // an unknown token: the loader drops the entry
    }
  }
  return out;
}

// One file of the scope being built. loader is an index into the objects vector, not a pointer,
// because the vector may move its elements as it grows; -1 ends the walk up the loaders.
struct Object {
  std::string file;
  std::unique_ptr<ElfFacts> owned;  // a library's; null for the file itself
  int loader = -1;                  // the object whose DT_NEEDED brought it
  const ElfFacts *facts = nullptr;
};

// The facts are put on the heap first, so that the pointer to them stays good when the Object is
// moved.
Object library(std::string file, ElfFacts facts, int loader) {
  Object o{std::move(file), std::make_unique<ElfFacts>(std::move(facts)), loader};
  o.facts = o.owned.get();
  return o;
}

// The file in folder, when it is a regular ELF file of the machine.
std::optional<ElfFacts> candidate(const std::string &file, const Machine &machine) {
  std::string why;
  const int fd = open_regular(file, why);
  if (fd < 0) {
    return std::nullopt;
  }
  ReadResult read = read_elf(fd);
  ::close(fd);
  if (read.status != ReadStatus::read || read.facts.elf_class != machine.elf_class ||
      read.facts.machine != machine.elf_machine) {
    return std::nullopt;
  }
  // The explicit move is needed: returning a member of a local would copy all the facts.
  return std::move(read.facts);
}

std::vector<std::string> default_folders(const Machine &machine) {
  const std::string multiarch = machine.multiarch;
  std::vector<std::string> folders = {"/lib/" + multiarch, "/usr/lib/" + multiarch};
  // Compared by address, not by content: a copy of the own machine's description would count as
  // another machine.
  if (&machine != &own_machine()) {
    folders.push_back("/usr/" + multiarch + "/lib");  // Debian's cross C library
  }
  folders.emplace_back("/lib");
  folders.emplace_back("/usr/lib");
  return folders;
}

// Finds the file for one needed name on behalf of objects[requester], and returns it with its
// facts already read. Nothing is added to objects here; find_scope does that. The first acceptable
// file wins, so the order of the steps below decides the result.
std::optional<Object> search(const std::string &name, const std::vector<Object> &objects, int requester,
                             const Machine &machine) {
  const auto in = [&](const std::string &folder) -> std::optional<Object> {
    // An empty folder stands for an entry that expand dropped. Joined with the name it would
    // wrongly mean the root folder.
    if (folder.empty()) {
      return std::nullopt;
    }
    const std::string file = std::filesystem::path(folder + "/" + name).lexically_normal().string();
    if (std::optional<ElfFacts> facts = candidate(file, machine)) {
      return library(file, std::move(*facts), requester);
    }
    return std::nullopt;
  };
  const Object &from = objects[static_cast<std::size_t>(requester)];
  // A name with a slash is a path, taken from the current folder if relative, and no folder is
  // searched for it.
  if (name.find('/') != std::string::npos) {
    std::error_code error;
    const std::string file = std::filesystem::absolute(name, error).lexically_normal().string();
    if (std::optional<ElfFacts> facts = candidate(file, machine)) {
      return library(file, std::move(*facts), requester);
    }
    return std::nullopt;
  }
  // The folders before the cache, in the loader's order.
  std::vector<std::string> folders;
  // A DT_RUNPATH on the requester turns off its own DT_RPATH and those of its loaders. A loader
  // that has a DT_RUNPATH is passed over, but the walk goes on to the one that brought it in.
  if (from.facts->runpath.empty()) {
    for (int at = requester; at >= 0; at = objects[static_cast<std::size_t>(at)].loader) {
      const Object &o = objects[static_cast<std::size_t>(at)];
      if (o.facts->runpath.empty()) {
        std::transform(o.facts->rpath.begin(), o.facts->rpath.end(), std::back_inserter(folders),
                       [&](const std::string &entry) { return expand(entry, folder_of(o.file), machine); });
      }
    }
  }
  if (const char *path = std::getenv("LD_LIBRARY_PATH"); path != nullptr) {
    for (const std::string_view folder : split(path, ':')) {
      // An empty entry is the current folder, for the loader too; found
      // there, a library is named by its absolute path.
      const std::string expanded = folder.empty() ? std::string(".") : expand(folder, ".", machine);
      std::error_code error;
      folders.push_back(expanded.empty() ? expanded : std::filesystem::absolute(expanded, error).string());
    }
  }
  // Comes after LD_LIBRARY_PATH, which can thus override a DT_RUNPATH but not a DT_RPATH.
  std::transform(from.facts->runpath.begin(), from.facts->runpath.end(), std::back_inserter(folders),
                 [&](const std::string &entry) { return expand(entry, folder_of(from.file), machine); });
  std::optional<Object> found;
  if (std::any_of(folders.begin(), folders.end(), [&](const std::string &folder) {
        found = in(folder);
        return found.has_value();
      })) {
    return found;
  }
  if (from.facts->no_default_folders) {
    return std::nullopt;
  }
  for (const CacheEntry &entry : cache()) {
    // The cache may list one name several times, for different machines; an entry candidate
    // refuses does not end the loop.
    if (entry.name == name) {
      if (std::optional<ElfFacts> facts = candidate(entry.path, machine)) {
        return library(entry.path, std::move(*facts), requester);
      }
    }
  }
  const std::vector<std::string> defaults = default_folders(machine);
  // any_of serves only to stop at the first hit; the result is in found.
  static_cast<void>(std::any_of(defaults.begin(), defaults.end(), [&](const std::string &folder) {
    found = in(folder);
    return found.has_value();
  }));
  return found;
}

}  // namespace

// New objects go to the end while i moves forward, which gives the breadth-first order: a file
// needing A and B, where A needs C, yields file, A, B, C. The limit is tested between objects, so
// the needs of one object are finished even if that passes 256.
Scope find_scope(const std::string &path, const ElfFacts &facts, const Machine &machine) {
  std::vector<Object> objects;
  objects.push_back({path, nullptr, -1, &facts});
  std::vector<std::string> names{path};  // as each was asked for
  Scope scope;
  for (std::size_t i = 0; i < objects.size() && objects.size() < kMaxLibraries; ++i) {
    // A copy: objects grows while its needs are looked up.
    const std::vector<std::string> needed = objects[i].facts->needed;
    for (const std::string &name : needed) {
      if (std::find(names.begin(), names.end(), name) != names.end()) {
        continue;  // loaded already: the loader takes it again
      }
      std::optional<Object> found = search(name, objects, static_cast<int>(i), machine);
      if (!found) {
        scope.not_found.push_back(name + ", needed by " + objects[i].file);
        // Recorded though not found, so that a library missing for several objects is searched for
        // and told once, under the first that needed it.
        names.push_back(name);
        continue;
      }
      // Two different names can lead to one file, which must have a single entry; both names are
      // remembered all the same.
      const auto same = std::find_if(objects.begin(), objects.end(),
                                     [&](const Object &o) { return o.file == found->file; });
      names.push_back(name);
      if (same == objects.end()) {
        objects.push_back(std::move(*found));
      }
    }
  }
  // Moving owned into the scope leaves the facts where they are on the heap, so the pointer stored
  // in the entry stays valid. The first entry owns nothing and points to the caller's facts.
  for (Object &o : objects) {
    scope.entries.push_back({std::move(o.file), o.facts});
    if (o.owned != nullptr) {
      scope.libraries.push_back(std::move(o.owned));
    }
  }
  return scope;
}

// Scope order decides between several definitions: when the file and a library both export the
// name, the file's is returned. The Provider holds copies and may outlive the scope.
std::optional<Provider> provider(const Scope &scope, const std::string &name) {
  for (const ScopeEntry &entry : scope.entries) {
    const auto found = std::find_if(entry.facts->dynamic_symbols.begin(), entry.facts->dynamic_symbols.end(),
                                    [&](const Symbol &s) { return s.name == name && is_exported(s); });
    if (found != entry.facts->dynamic_symbols.end()) {
      return Provider{entry.file, *found};
    }
  }
  return std::nullopt;
}

// False also when the file cannot be opened or read as ELF. path must match an entry's spelling
// exactly to be answered from the scope; otherwise the file is read afresh.
bool file_exports(const Scope &scope, const std::string &path, const std::string &name) {
  const auto exports = [&](const ElfFacts &facts) {
    return std::any_of(facts.dynamic_symbols.begin(), facts.dynamic_symbols.end(),
                       [&](const Symbol &s) { return s.name == name && is_exported(s); });
  };
  const auto in_scope = std::find_if(scope.entries.begin(), scope.entries.end(),
                                     [&](const ScopeEntry &entry) { return entry.file == path; });
  if (in_scope != scope.entries.end()) {
    return exports(*in_scope->facts);
  }
  std::string why;
  const int fd = open_regular(path, why);
  if (fd < 0) {
    return false;
  }
  const ReadResult read = read_elf(fd);
  ::close(fd);
  return read.status == ReadStatus::read && exports(read.facts);
}

}  // namespace check
