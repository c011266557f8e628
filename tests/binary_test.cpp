// What the shipped binaries record for the loader: dependencies, search
// paths and exports, read back with binutils as a packager would.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"

namespace {

std::string command_output(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char chunk[4096];
  for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
    out.append(chunk, n);
  }
  return out;
}

// The values of one dynamic-section tag, such as NEEDED or RUNPATH.
std::vector<std::string> dynamic(std::string_view file, const std::string &tag) {
  std::istringstream lines(command_output("readelf -dW '" + std::string(file) + "'"));
  std::vector<std::string> values;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(" + tag + ")") != std::string::npos) {
      values.push_back(line.substr(line.find('[') + 1, line.rfind(']') - line.find('[') - 1));
    }
  }
  return values;
}

// Defined dynamic symbols as "type name", e.g. "T Add".
std::set<std::string> exports(std::string_view file) {
  std::istringstream lines(command_output("nm -D --defined-only '" + std::string(file) + "'"));
  std::set<std::string> symbols;
  for (std::string address, type, name; lines >> address >> type >> name;) {
    symbols.insert(type + " " + name);
  }
  return symbols;
}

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
