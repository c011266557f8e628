// velk-plugin-load: opens a plugin as velk-cli does, for velk-plugin-check.
//
// A program of its own, linked like velk-cli against the C library alone,
// so that the plugin's references resolve against what they would meet in
// velk-cli, not against the checker's libelf and C++ runtime; and a process
// of its own, so that the plugin's constructors, whatever they do, run
// outside the checker. It writes what it found to descriptor 3, one line
// per fact, tab-separated:
//
//   velk-plugin-load PATH    "opened", then for each entry point
//                            "found NAME TYPE FILE" (TYPE the ELF symbol
//                            type), "missing NAME" or "null NAME";
//                            or "open-failed TEXT"
//   velk-plugin-load         the bare name libvelk.so, as velk-cli opens it:
//                            "opened FILE" or "open-failed TEXT"
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "entry_point_names.h"

namespace {

constexpr int kReport = 3;
constexpr int kOpenMode = RTLD_NOW | RTLD_LOCAL;  // velk-cli's
using check::kEntryPoints;

// One write per piece; the reader takes the pipe as a whole at the end.
void put(std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t n = ::write(kReport, piece.data(), piece.size());
    if (n <= 0) {
      ::_exit(3);
    }
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The loader's text stays on one line.
void put_text(const char *text) {
  for (const char *p = text; p != nullptr && *p != '\0'; ++p) {
    put(*p == '\n' || *p == '\t' ? std::string_view(" ") : std::string_view(p, 1));
  }
}

void put_number(unsigned value) {
  char digits[12];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  put({digits + at, sizeof digits - at});
}

int open_failed() {
  put("open-failed\t");
  put_text(::dlerror());
  put("\n");
  return 0;
}

// The file the loader took for the bare name, as velk-cli's search finds it.
int which() {
  void *const lib = ::dlopen("libvelk.so", kOpenMode);
  if (lib == nullptr) {
    return open_failed();
  }
  link_map *map = nullptr;
  if (::dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    return open_failed();
  }
  put("opened\t");
  put_text(map->l_name);
  put("\n");
  return 0;
}

int resolve(const char *path) {
  void *const lib = ::dlopen(path, kOpenMode);
  if (lib == nullptr) {
    return open_failed();
  }
  put("opened\n");
  for (const char *name : kEntryPoints) {
    ::dlerror();
    void *const address = ::dlsym(lib, name);
    if (::dlerror() != nullptr) {
      put("missing\t");
      put(name);
      put("\n");
      continue;
    }
    Dl_info info{};
    void *entry = nullptr;  // dladdr1's RTLD_DL_SYMENT: the symbol's ElfW(Sym)
    if (address == nullptr || ::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0) {
      put("null\t");
      put(name);
      put("\n");
      continue;
    }
    put("found\t");
    put(name);
    put("\t");
    const auto *symbol = static_cast<const ElfW(Sym) *>(entry);
    put_number(symbol != nullptr ? ELF64_ST_TYPE(symbol->st_info) : STT_NOTYPE);
    put("\t");
    put_text(info.dli_fname);
    put("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2) {
    return 2;
  }
  return argc == 2 ? resolve(argv[1]) : which();
}
