// What the shipped binaries record for the loader: dependencies, search
// paths, exports and hardening, read back with binutils as a packager would.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/elf.h"

namespace {

using test::dynamic;
using test::exports;
using test::readelf;
using Names = std::vector<std::string>;

const std::string kVelk = std::string(build::kDefaultLibraryDir) + "/libvelk.so";

bool has(const std::string &text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Binaries, CliNeedsOnlyTheCLibraryAndNoSearchPath) {
  EXPECT_EQ(dynamic(build::kCli, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kCli, "RPATH"), Names{});
  EXPECT_EQ(dynamic(build::kCli, "RUNPATH"), Names{});
}

TEST(Binaries, GreetingExportsExactlyItsTwoFunctions) {
  // In their version node, as the export map says.
  EXPECT_EQ(exports(build::kGreeting),
            (std::set<std::string>{"A GREETING_1.0", "T Add@@GREETING_1.0", "T Greeting@@GREETING_1.0"}));
  EXPECT_EQ(dynamic(build::kGreeting, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kGreeting, "SONAME"), Names{"libgreeting.so.1"});
}

TEST(Binaries, DefaultLibraryDependsOnGreetingFoundBesideIt) {
  const Names needed = dynamic(kVelk, "NEEDED");
  ASSERT_FALSE(needed.empty());
  EXPECT_EQ(needed.front(), "libgreeting.so.1");
  for (const std::string &lib : needed) {
    EXPECT_TRUE(lib == "libgreeting.so.1" || lib == "libc.so.6") << lib;
  }
  EXPECT_EQ(dynamic(kVelk, "RUNPATH"), Names{"$ORIGIN"});
  EXPECT_EQ(dynamic(kVelk, "RPATH"), Names{});
  EXPECT_EQ(exports(kVelk), (std::set<std::string>{"T Divide", "T Multiply", "T Subtract"}));
}

class Hardened : public ::testing::TestWithParam<std::string> {};

TEST_P(Hardened, IsRelroBindNowWithAStackThatDoesNotExecute) {
  const std::string &file = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    Shipped, Hardened, ::testing::Values(std::string(build::kCli), std::string(build::kGreeting), kVelk),
    [](const auto &info) {
      return std::string(info.index == 0 ? "cli" : info.index == 1 ? "greeting" : "velk");
    });

TEST(Binaries, CliIsPositionIndependent) {
  EXPECT_TRUE(has(readelf("-hW", std::string(build::kCli)), "DYN (Position-Independent"));
  EXPECT_TRUE(has(readelf("-dW", std::string(build::kCli)), "PIE"));
}

// Under -z now every import is a symbol search before main on every run:
// cli imports only what an ordinary run calls, and the C runtime's own.
TEST(Binaries, CliImportsOnlyWhatAnOrdinaryRunCalls) {
  EXPECT_EQ(test::imports(build::kCli),
            (std::set<std::string>{"__cxa_finalize", "__errno_location", "__libc_start_main",
                                   "__stack_chk_fail", "dlerror", "dlopen", "dlsym", "syscall"}));
}

// cli builds its lines in a stack buffer: -fstack-protector-strong guards
// that frame, and the guard's failure path is this import.
TEST(Binaries, CliStackBufferIsGuarded) {
  EXPECT_TRUE(test::imports(build::kCli).contains("__stack_chk_fail"));
}

// Greeting reads a bounded length of the name and copies bounded runs: it
// imports no unbounded or formatted string function, only strnlen and the
// copy, which is the fortified __memcpy_chk wherever the compiler cannot
// prove it in bounds (here it can: the length is capped at 248, and g++
// inlines it).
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
