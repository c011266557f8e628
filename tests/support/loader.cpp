/*
 * Provokes loader failures inside the test process and returns dlerror's text as a string; a
 * handle that does open is closed again before returning.
 */
#include "loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

namespace test {

std::string open_error(const std::string &file) {
  void *const lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib != nullptr) {
    ::dlclose(lib);
    ADD_FAILURE() << file << " opened, but the test needs it to fail";
    return {};
  }
  return ::dlerror();
}

std::string lookup_error(const std::string &library, const std::string &symbol) {
  void *const lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    ADD_FAILURE() << ::dlerror();
    return {};
  }
  ::dlerror();
  static_cast<void>(::dlsym(lib, symbol.c_str()));
  const char *why = ::dlerror();
  // Copied into a string before dlclose, since dlerror's buffer belongs to the loader and a later
  // dl call may reuse it.
  std::string text = why != nullptr ? why : "";
  ::dlclose(lib);
  EXPECT_FALSE(text.empty()) << symbol << " resolved in " << library;
  return text;
}

std::string found_by_search() {
  void *const lib = ::dlopen("libvelk.so", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    return {};
  }
  link_map *map = nullptr;
  std::string file = "libvelk.so";
  if (::dlinfo(lib, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
    // l_name belongs to the loader's entry for the library, so it is copied while the handle is
    // still open.
    file = map->l_name;
  }
  ::dlclose(lib);
  return file;
}

}  // namespace test
