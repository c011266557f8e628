#include "loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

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
  std::string text = why != nullptr ? why : "";
  ::dlclose(lib);
  EXPECT_FALSE(text.empty()) << symbol << " resolved in " << library;
  return text;
}

}  // namespace test
