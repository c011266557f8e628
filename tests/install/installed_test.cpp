// An installed tree, as a user finds it: the files where they belong,
// velk-cli running against the installed libvelk.so with no environment at
// all, from where it was installed and from a copy moved elsewhere, and
// that library finding greeting. The tree is named by VELK_ROOT (the
// prefix) and VELK_LIBDIR (the library folder below it).
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/process.h"
#include "support/readelf.h"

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
  const std::string libdir_ = from_environment("VELK_LIBDIR");
  const fs::path lib_ = root_ / libdir_;
};

TEST_F(Installed, FilesAreWhereUsersLookForThem) {
  for (const fs::path &file :
       {root_ / "bin/velk-cli", root_ / "include/greeting.h", lib_ / "libgreeting.so.1.0.0",
        lib_ / "velk/libvelk.so", lib_ / "pkgconfig/greeting.pc",
        lib_ / "cmake/greeting/greetingConfig.cmake", lib_ / "cmake/greeting/greetingConfigVersion.cmake",
        lib_ / "cmake/greeting/greetingTargets.cmake", root_ / "share/man/man1/velk-cli.1.gz",
        root_ / "share/man/man3/greeting.3.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  // The name cli is another program's on Debian; the plugin stays out of
  // the public library folder, where the loader's cache and -lvelk find it.
  EXPECT_FALSE(fs::exists(root_ / "bin/cli"));
  EXPECT_FALSE(fs::exists(lib_ / "libvelk.so"));
  EXPECT_EQ(fs::read_symlink(lib_ / "libgreeting.so.1"), "libgreeting.so.1.0.0");
  EXPECT_EQ(fs::read_symlink(lib_ / "libgreeting.so"), "libgreeting.so.1");
  for (const char *page : {"Greeting.3.gz", "Add.3.gz"}) {
    EXPECT_EQ(fs::read_symlink(root_ / "share/man/man3" / page), "greeting.3.gz");
  }
}

// A copy of the whole tree in a folder of its own, removed afterwards.
fs::path moved_copy(const fs::path &root) {
  std::string pattern = (fs::temp_directory_path() / "velk-moved-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return {};
  }
  fs::path to = fs::path(pattern) / "elsewhere";
  fs::copy(root, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return to;
}

TEST_F(Installed, CliRunsWithNoEnvironmentFromWhereverTheTreeIs) {
  const fs::path moved = moved_copy(root_);
  ASSERT_FALSE(moved.empty());
  for (const fs::path &root : {root_, moved}) {
    const test::Outcome o = test::run((root / "bin/velk-cli").string(), "", {.empty_environment = true});
    EXPECT_EQ(o.out, test::kFourLines) << root;
    EXPECT_TRUE(test::ended_as(o, test::exited(0))) << root;
  }
  fs::remove_all(moved.parent_path());
}

// LD_LIBRARY_PATH comes before velk-cli's own run path.
TEST_F(Installed, LibraryPathStillChoosesTheLibrary) {
  const test::Outcome o =
      test::run((root_ / "bin/velk-cli").string(), std::string(build::kFixtures) + "/wide_negative",
                {.empty_environment = true});
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "Add(10, 5) = -9223372036854775808");
  EXPECT_TRUE(test::ended_as(o, test::exited(0)));
}

TEST_F(Installed, DefaultLibraryFindsGreetingInTheFolderAbove) {
  // This process has no search path into the tree: only $ORIGIN/.. finds greeting.
  void *const lib = ::dlopen((lib_ / "velk/libvelk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  Dl_info where{};
  ASSERT_NE(::dladdr(::dlsym(lib, "Add"), &where), 0);
  EXPECT_EQ(fs::canonical(where.dli_fname), fs::canonical(lib_ / "libgreeting.so.1.0.0"));
  ::dlclose(lib);
}

std::string contents(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine-readable copyright file: its paragraphs, each a map of field to
// value, continuation lines unfolded (" ." is an empty line).
using Paragraph = std::map<std::string, std::string>;
std::vector<Paragraph> paragraphs_of(const std::string &text) {
  std::vector<Paragraph> paragraphs(1);
  std::string field;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      paragraphs.emplace_back();
    } else if (line.front() == ' ') {
      std::string &value = paragraphs.back()[field];
      value += '\n';
      if (line != " .") {
        value.append(line, 1);
      }
    } else {
      const auto colon = line.find(':');
      field = line.substr(0, colon);
      paragraphs.back()[field] = colon + 1 < line.size() ? line.substr(colon + 2) : "";
    }
  }
  std::erase_if(paragraphs, [](const Paragraph &p) { return p.empty(); });
  return paragraphs;
}

// Every package's copyright file follows the Debian format, and each
// licence it names has its full text, the same as LICENSE's.
TEST_F(Installed, CopyrightFilesGiveEveryLicenceInFull) {
  const std::string license = contents(from_environment("VELK_LICENSE"));
  ASSERT_FALSE(license.empty()) << "VELK_LICENSE names the project's LICENSE";
  int files = 0;
  for (const auto &doc : fs::directory_iterator(root_ / "share/doc")) {
    const fs::path copyright = doc.path() / "copyright";
    ASSERT_TRUE(fs::is_regular_file(copyright)) << copyright;
    ++files;
    const std::vector<Paragraph> paragraphs = paragraphs_of(contents(copyright));
    ASSERT_FALSE(paragraphs.empty()) << copyright;
    EXPECT_EQ(paragraphs[0].at("Format").substr(0, paragraphs[0].at("Format").find('\n')),
              "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        << copyright;
    std::map<std::string, std::string> texts;  // licence name: its text
    std::vector<std::string> named;
    for (const Paragraph &p : paragraphs) {
      if (!p.contains("License")) {
        continue;
      }
      const std::string &value = p.at("License");
      const auto newline = value.find('\n');
      const std::string name = value.substr(0, newline);
      if (p.contains("Files")) {
        named.push_back(name);
        EXPECT_TRUE(p.contains("Copyright")) << copyright << ": Files " << p.at("Files");
      }
      if (newline != std::string::npos) {
        texts[name] = value.substr(newline + 1);
      }
    }
    EXPECT_FALSE(named.empty()) << copyright << " has no Files paragraph";
    for (const std::string &name : named) {
      ASSERT_TRUE(texts.contains(name)) << copyright << " lacks the text of " << name;
      EXPECT_NE(license.find(texts[name] + "\n"), std::string::npos)
          << copyright << ": the text of " << name << " is not LICENSE's";
    }
  }
  EXPECT_EQ(files, 3) << "one copyright file per package";
}

}  // namespace
