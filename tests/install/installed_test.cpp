// An installed tree, as a user finds it: the files where they belong,
// velk-cli running against the installed libvelk.so, and that library finding
// greeting beside it. The tree is named by VELK_ROOT (the prefix) and
// VELK_LIBDIR (the library folder below it).
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/elf.h"
#include "support/expected.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

std::string from_environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (root_.empty() || libdir_.empty()) {
      GTEST_FAIL() << "VELK_ROOT and VELK_LIBDIR name the installed tree";
    }
  }
  const fs::path root_ = from_environment("VELK_ROOT");
  const fs::path lib_ = root_ / from_environment("VELK_LIBDIR");
  const std::string libdir_ = from_environment("VELK_LIBDIR");
};

TEST_F(Installed, FilesAreWhereUsersLookForThem) {
  for (const fs::path &file :
       {root_ / "bin/velk-cli", root_ / "include/greeting.h", lib_ / "libgreeting.so.1.0.0",
        lib_ / "libvelk.so", lib_ / "pkgconfig/greeting.pc", lib_ / "cmake/greeting/greetingConfig.cmake",
        lib_ / "cmake/greeting/greetingConfigVersion.cmake", lib_ / "cmake/greeting/greetingTargets.cmake",
        root_ / "share/man/man1/velk-cli.1.gz", root_ / "share/man/man3/greeting.3.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  // The name cli is another program's on Debian.
  EXPECT_FALSE(fs::exists(root_ / "bin/cli"));
  EXPECT_EQ(fs::read_symlink(lib_ / "libgreeting.so.1"), "libgreeting.so.1.0.0");
  EXPECT_EQ(fs::read_symlink(lib_ / "libgreeting.so"), "libgreeting.so.1");
  for (const char *page : {"Greeting.3.gz", "Add.3.gz"}) {
    EXPECT_EQ(fs::read_symlink(root_ / "share/man/man3" / page), "greeting.3.gz");
  }
}

TEST_F(Installed, CliKeepsNoSearchPathAndRunsAgainstTheInstalledLibrary) {
  const std::string cli = (root_ / "bin/velk-cli").string();
  EXPECT_EQ(test::dynamic(cli, "RUNPATH"), std::vector<std::string>{});
  EXPECT_EQ(test::dynamic(cli, "RPATH"), std::vector<std::string>{});

  const test::Outcome o = test::run(cli, lib_.string());
  EXPECT_EQ(o.out, test::kFourLines);
  EXPECT_TRUE(test::ended_as(o, test::exited(0)));
}

TEST_F(Installed, DefaultLibraryFindsGreetingBesideIt) {
  // This process has no search path into the tree: only $ORIGIN finds greeting.
  void *const lib = ::dlopen((lib_ / "libvelk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  Dl_info where{};
  ASSERT_NE(::dladdr(::dlsym(lib, "Add"), &where), 0);
  EXPECT_EQ(fs::canonical(where.dli_fname), fs::canonical(lib_ / "libgreeting.so.1.0.0"));
  ::dlclose(lib);
}

}  // namespace
