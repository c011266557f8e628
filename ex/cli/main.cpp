// cli: opens libvelk.so through the dynamic loader, calls Add, Subtract,
// Multiply and Divide with 10 and 5, and prints one line per call.
//
// Each line is handed to standard output whole, before the next call, so
// the lines already out survive whatever a later call does; what the
// library printed to stdout goes out just before the next line. How they
// leave, and what a failed write does, is in output.cpp.
#include <dlfcn.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <velk/plugin.h>

#include "output.h"

namespace {

// Every bound function has this signature. Greeting's Add is declared
// int32_t(int32_t, int32_t); why calling it through this type is sound for
// our operands is argued once, in velk-cli(1), FILES.
extern "C" {
using Op = std::int64_t (*)(std::int64_t, std::int64_t);
}

// The name, the mode and the four names are the kit's, which plugins and
// the checker share. Immediate binding, local scope: a library with an
// unresolvable reference fails here rather than in the middle of the run.
constexpr const char *kLibrary = VELK_PLUGIN_FILE_NAME;
constexpr int kOpenMode = VELK_PLUGIN_OPEN_MODE;
static_assert(kOpenMode == 2);

constexpr std::int64_t kA = 10;
constexpr std::int64_t kB = 5;

// Resolved, called and printed in the kit's order. Only a macro can make
// a name's text and its line's start from the kit's list.
struct Operation {
  const char *symbol;
  std::string_view prefix;  // of its line, up to the result
};
#define CLI_OPERATION(name) Operation{#name, #name "(10, 5) = "},
constexpr Operation kOperations[] = {VELK_PLUGIN_ENTRY_POINTS(CLI_OPERATION)};
#undef CLI_OPERATION

constexpr std::string_view kOpenFailed = "无法加载动态链接库: ";
constexpr std::string_view kNotFound = "无法找到函数: ";

// Writes what, the loader's text and a newline, and gives the exit status 1.
// The loader's text is copied as it is, however long.
int fail(std::string_view what, const char *why) {
  const std::string_view text = why != nullptr ? why : "";
  iovec line[] = {output::piece(what), output::piece(text), output::piece("\n")};
  static_cast<void>(output::put(line));
  return 1;
}

// A name that resolves to address 0 (an absolute symbol, say) is no
// function: reported as a missing one is, in the loader's style, since the
// loader itself finds nothing wrong with it. The library is named as it was
// opened; the loader's search decided which file that is.
int fail_null_function(const char *symbol) {
  iovec line[] = {output::piece(kNotFound), output::piece(kLibrary),
                  output::piece(": null function address: "), output::piece(symbol), output::piece("\n")};
  static_cast<void>(output::put(line));
  return 1;
}

bool print_result(const Operation &op, std::int64_t result) {
  char digits[20];  // "-9223372036854775808"
  const char *const end = std::to_chars(digits, digits + sizeof digits, result).ptr;
  iovec line[] = {output::piece(op.prefix), output::piece({digits, static_cast<std::size_t>(end - digits)}),
                  output::piece("\n")};
  return output::put(line);
}

}  // namespace

int main() {
  // Before any code of the library runs: its constructors run in dlopen.
  if (!output::prepare()) {
    return 1;
  }

  // A bare name, so the loader's own search path decides which file it is.
  void *const lib = ::dlopen(kLibrary, kOpenMode);
  if (lib == nullptr) {
    return fail(kOpenFailed, ::dlerror());
  }
  output::reached(output::Stage::Resolving);

  // All four are resolved before the first call. Success is told by
  // dlerror, as the loader reports a failed lookup there; one clearing call
  // serves all four, since each check that finds no error leaves none.
  Op ops[std::size(kOperations)];
  ::dlerror();
  for (std::size_t i = 0; i < std::size(kOperations); ++i) {
    void *const sym = ::dlsym(lib, kOperations[i].symbol);
    if (const char *why = ::dlerror(); why != nullptr) {
      return fail(kNotFound, why);
    }
    if (sym == nullptr) {
      return fail_null_function(kOperations[i].symbol);
    }
    ops[i] = reinterpret_cast<Op>(sym);
  }

  // A line that cannot be written ends the run before the next call.
  output::reached(output::Stage::Calling);
  for (std::size_t i = 0; i < std::size(kOperations); ++i) {
    const std::int64_t result = ops[i](kA, kB);
    if (!print_result(kOperations[i], result)) {
      return 1;
    }
  }
  // The handle stays open: the process exit releases it.
  return 0;
}
