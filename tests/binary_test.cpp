// What the shipped binaries record for the loader: dependencies, search
// paths, exports and hardening, read back with binutils as a packager would.
#include <ostream>
#include <regex>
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

// A shipped binary, and what it must record for the loader.
struct Shipped {
  const char *name;
  std::string file;
  Names needed;                   // NEEDED, in order
  Names soname;                   // SONAME: none, or the one
  const char *runpath;            // the whole RUNPATH, as a regular expression; "" for none
  std::set<std::string> exports;  // defined dynamic symbols, as "type name"
  const char *entry;              // a function of its own, by symbol
};

void PrintTo(const Shipped &s, std::ostream *os) { *os << s.name; }

class ShippedBinary : public ::testing::TestWithParam<Shipped> {};

// DT_RPATH, which would come before LD_LIBRARY_PATH, is recorded by none.
TEST_P(ShippedBinary, RecordsItsDependenciesSearchPathAndExports) {
  const Shipped &s = GetParam();
  EXPECT_EQ(dynamic(s.file, "NEEDED"), s.needed);
  EXPECT_EQ(dynamic(s.file, "SONAME"), s.soname);
  EXPECT_EQ(dynamic(s.file, "RPATH"), Names{});
  const Names runpath = dynamic(s.file, "RUNPATH");
  EXPECT_LE(runpath.size(), 1U);
  const std::string recorded = runpath.empty() ? "" : runpath.front();
  EXPECT_TRUE(std::regex_match(recorded, std::regex(s.runpath))) << "RUNPATH " << recorded;
  // A copy relocation puts a C library variable in the table (g++ makes
  // one for the stdout that cli reads; clang reaches it through the GOT):
  // a copy, not an export of ours.
  std::set<std::string> own = exports(s.file);
  std::erase_if(own, [](const std::string &symbol) { return symbol.find("@GLIBC_") != std::string::npos; });
  EXPECT_EQ(own, s.exports);
}

TEST_P(ShippedBinary, IsRelroBindNowWithAStackThatDoesNotExecute) {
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
TEST_P(ShippedBinary, StartsItsFunctionsWithAnIndirectBranchTarget) {
  const std::string entry = GetParam().entry;
  const std::string code = test::output_of({"objdump", "-d", "--disassemble=" + entry, GetParam().file});
  std::string label = "<";
  label.append(entry).append(">:");
  const auto start = code.find(label);
  ASSERT_NE(start, std::string::npos) << GetParam().entry << " not found in " << GetParam().file;
  const auto first = code.find('\n', start) + 1;
  EXPECT_TRUE(has(code.substr(first, code.find('\n', first) - first), "endbr64")) << code.substr(start, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, ShippedBinary,
    ::testing::Values(
        // cli, which is also the installed velk-cli, finds a libvelk.so
        // only where the loader's own search says.
        Shipped{"cli", std::string(build::kCli), {"libc.so.6"}, {}, "", {}, "main"},
        // Exactly its two functions, in their version node, as the export
        // map says.
        Shipped{"greeting",
                std::string(build::kGreeting),
                {"libc.so.6"},
                {"libgreeting.so.1"},
                "",
                {"A GREETING_1.0", "T Add@@GREETING_1.0", "T Greeting@@GREETING_1.0"},
                "Greeting"},
        // A plugin, with no soname: its own three functions, and Add from
        // greeting, found in the folder above.
        Shipped{"velk",
                kVelk,
                {"libgreeting.so.1", "libc.so.6"},
                {},
                R"(\$ORIGIN/\.\.)",
                {"T Divide", "T Multiply", "T Subtract"},
                "Divide"},
        // The checker's helper, linked as cli is, so that a plugin meets
        // the C library alone, and needing nothing more by name.
        Shipped{"velk_plugin_load", std::string(build::kPluginLoad), {"libc.so.6"}, {}, "", {}, "main"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Binaries, CliIsPositionIndependent) {
  EXPECT_TRUE(has(readelf("-hW", std::string(build::kCli)), "DYN (Position-Independent"));
  EXPECT_TRUE(has(readelf("-dW", std::string(build::kCli)), "PIE"));
}

}  // namespace
