// What the shipped binaries record for the loader: dependencies, search
// paths and exports, read back with binutils as a packager would.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/elf.h"

namespace {

using test::dynamic;
using test::exports;
using Names = std::vector<std::string>;

const std::string kVelk = std::string(build::kDefaultLibraryDir) + "/libvelk.so";

TEST(Binaries, CliNeedsOnlyTheCLibraryAndNoSearchPath) {
  EXPECT_EQ(dynamic(build::kCli, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(dynamic(build::kCli, "RPATH"), Names{});
  EXPECT_EQ(dynamic(build::kCli, "RUNPATH"), Names{});
}

TEST(Binaries, GreetingExportsExactlyItsTwoFunctions) {
  EXPECT_EQ(exports(build::kGreeting), (std::set<std::string>{"T Add", "T Greeting"}));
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

}  // namespace
