// What the shipped binaries record for the loader: dependencies, search
// paths, exports and hardening, read back with binutils as a packager would.
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/process.h"
#include "support/readelf.h"

namespace {

using test::dynamic;
using test::exports;
using test::readelf;
using Names = std::vector<std::string>;

const std::string kVelk = std::string(build::kDefaultLibraryDir) + "/libvelk.so";

bool has(const std::string &text, std::string_view part) { return text.find(part) != std::string::npos; }

// The build tree's cli finds a libvelk.so only where the loader's own
// search says; the installed velk-cli also looks in the default library's
// folder, relative to its own.
TEST(Binaries, CliNeedsOnlyTheCLibraryAndNoSearchPath) {
  EXPECT_EQ(dynamic(build::kCli, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kCli, "RPATH"), Names{});
  EXPECT_EQ(dynamic(build::kCli, "RUNPATH"), Names{});
}

TEST(Binaries, InstalledCliSearchesTheDefaultLibrarysFolderBesideItself) {
  EXPECT_EQ(dynamic(build::kInstalledCli, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kInstalledCli, "RPATH"), Names{});
  const Names runpath = dynamic(build::kInstalledCli, "RUNPATH");
  ASSERT_EQ(runpath.size(), 1U);
  EXPECT_TRUE(runpath[0].starts_with("$ORIGIN/../") && runpath[0].ends_with("/velk")) << runpath[0];
  EXPECT_EQ(runpath[0].find(':'), std::string::npos) << runpath[0];
}

TEST(Binaries, GreetingExportsExactlyItsTwoFunctions) {
  // In their version node, as the export map says.
  EXPECT_EQ(exports(build::kGreeting),
            (std::set<std::string>{"A GREETING_1.0", "T Add@@GREETING_1.0", "T Greeting@@GREETING_1.0"}));
  EXPECT_EQ(dynamic(build::kGreeting, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kGreeting, "SONAME"), Names{"libgreeting.so.1"});
}

TEST(Binaries, DefaultLibraryDependsOnGreetingFoundInTheFolderAbove) {
  const Names needed = dynamic(kVelk, "NEEDED");
  ASSERT_FALSE(needed.empty());
  EXPECT_EQ(needed.front(), "libgreeting.so.1");
  for (const std::string &lib : needed) {
    EXPECT_TRUE(lib == "libgreeting.so.1" || lib == "libc.so.6") << lib;
  }
  EXPECT_EQ(dynamic(kVelk, "RUNPATH"), Names{"$ORIGIN/.."});
  EXPECT_EQ(dynamic(kVelk, "SONAME"), Names{});
  EXPECT_EQ(dynamic(kVelk, "RPATH"), Names{});
  EXPECT_EQ(exports(kVelk), (std::set<std::string>{"T Divide", "T Multiply", "T Subtract"}));
}

struct Shipped {
  const char *name;
  std::string file;
  const char *entry;  // a function of its own, by symbol
};

void PrintTo(const Shipped &s, std::ostream *os) { *os << s.name; }

class Hardened : public ::testing::TestWithParam<Shipped> {};

TEST_P(Hardened, IsRelroBindNowWithAStackThatDoesNotExecute) {
  const std::string &file = GetParam().file;
  const std::string segments = readelf("-lW", file);
  EXPECT_TRUE(has(segments, "GNU_RELRO")) << file;
  const auto stack = segments.find("GNU_STACK");
  ASSERT_NE(stack, std::string::npos) << file << " has no GNU_STACK: its stack would execute";
  const std::string stack_line = segments.substr(stack, segments.find('\n', stack) - stack);
  EXPECT_FALSE(has(stack_line, "RWE")) << stack_line;

  const std::string dyn = readelf("-dW", file);
  EXPECT_TRUE(has(dyn, "BIND_NOW") || has(dyn, "Flags: NOW")) << file;
  EXPECT_FALSE(has(dyn, "TEXTREL")) << file;
}

// -fcf-protection starts every function that may be reached indirectly
// with endbr64. (The GNU property note that would say so cannot be written:
// Debian 12's own start files, Scrt1.o, crti.o and crtn.o, lack it, and the
// linker marks a binary only when every object it links is marked.)
TEST_P(Hardened, StartsItsFunctionsWithAnIndirectBranchTarget) {
  const std::string entry = GetParam().entry;
  const std::string code = test::output_of({"objdump", "-d", "--disassemble=" + entry, GetParam().file});
  std::string label = "<";
  label.append(entry).append(">:");
  const auto start = code.find(label);
  ASSERT_NE(start, std::string::npos) << GetParam().entry << " not found in " << GetParam().file;
  const auto first = code.find('\n', start) + 1;
  EXPECT_TRUE(has(code.substr(first, code.find('\n', first) - first), "endbr64")) << code.substr(start, 300);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Hardened,
                         ::testing::Values(Shipped{"cli", std::string(build::kCli), "main"},
                                           Shipped{"velk_cli", std::string(build::kInstalledCli), "main"},
                                           Shipped{"greeting", std::string(build::kGreeting), "Greeting"},
                                           Shipped{"velk", kVelk, "Divide"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Binaries, CliIsPositionIndependent) {
  EXPECT_TRUE(has(readelf("-hW", std::string(build::kCli)), "DYN (Position-Independent"));
  EXPECT_TRUE(has(readelf("-dW", std::string(build::kCli)), "PIE"));
}

// Under -z now every import is a symbol search before main on every run:
// cli imports only what it calls, and the C runtime's own.
TEST(Binaries, CliImportsOnlyWhatItCalls) {
  EXPECT_EQ(
      test::imports(build::kCli),
      (std::set<std::string>{"__cxa_finalize", "__errno_location", "__libc_start_main", "__stack_chk_fail",
                             "dlerror", "dlopen", "dlsym", "fflush", "strerror", "strlen", "syscall"}));
}

// Greeting reads a bounded length of the name and copies bounded runs: it
// imports no unbounded or formatted string function, only strnlen and the
// copy, which is the fortified __memcpy_chk wherever the compiler cannot
// prove it in bounds (here it can: the length is capped at 248).
TEST(Binaries, GreetingImportsOnlyBoundedStringFunctions) {
  const std::set<std::string> imports = test::imports(build::kGreeting);
  const std::set<std::string> allowed = {"strnlen", "memcpy", "__memcpy_chk", "__stack_chk_fail",
                                         "__cxa_finalize"};
  for (const std::string &symbol : imports) {
    EXPECT_TRUE(allowed.contains(symbol)) << symbol;
  }
  EXPECT_TRUE(imports.contains("strnlen"));
}

}  // namespace
