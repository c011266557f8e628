// An installed tree, as a user finds it: the files where they belong,
// velk-cli recording no search path and running against the installed
// libvelk.so in the folder that the loader's configuration file names, and
// that library finding greeting. The tree is named by VELK_ROOT (the
// prefix) and VELK_LIBDIR (the library folder below it). VELK_SYSROOT is
// the folder that stands for / (empty for an install into a prefix of
// one's own, the unpacked root for the packages), and VELK_SYSTEM says
// whether the tree was installed for /usr, the system's own prefix.
//
// Installed.* hold for every tree, OwnPrefix.* for an install into a
// prefix of one's own, Packaged.* for the Debian packages.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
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
using Names = std::vector<std::string>;

std::string from_environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string contents(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (root_.empty() || libdir_.empty()) {
      GTEST_FAIL() << "VELK_ROOT and VELK_LIBDIR name the installed tree";
    }
  }
  // A path as the installed tree's loader sees it, in this machine's terms.
  fs::path on_this_machine(const fs::path &path) const {
    return sysroot_.empty() ? path : sysroot_ / path.relative_path();
  }
  const fs::path root_ = from_environment("VELK_ROOT");
  const std::string libdir_ = from_environment("VELK_LIBDIR");
  const fs::path lib_ = root_ / libdir_;
  const fs::path sysroot_ = from_environment("VELK_SYSROOT");
  const bool system_ = from_environment("VELK_SYSTEM") == "ON";
  // The loader conf file, as an install into the tree's prefix names it: in
  // /etc for the system's prefix, in the prefix otherwise.
  const fs::path conf_ = on_this_machine(from_environment("VELK_CONF"));
};

TEST_F(Installed, FilesAreWhereUsersLookForThem) {
  for (const fs::path &file :
       {root_ / "bin/velk-cli", root_ / "include/greeting.h", lib_ / build::kGreetingFileName,
        lib_ / "velk/libvelk.so", lib_ / "pkgconfig/greeting.pc",
        lib_ / "cmake/greeting/greetingConfig.cmake", lib_ / "cmake/greeting/greetingConfigVersion.cmake",
        lib_ / "cmake/greeting/greetingTargets.cmake", root_ / "share/man/man1/velk-cli.1.gz",
        root_ / "share/man/man3/greeting.3.gz", conf_,
        // The plugin kit: what an author includes, asks pkg-config for and
        // finds with find_package(velk).
        root_ / "include/velk/plugin.h", lib_ / "pkgconfig/velk-plugin.pc",
        lib_ / "cmake/velk/velkConfig.cmake", lib_ / "cmake/velk/velkConfigVersion.cmake",
        lib_ / "cmake/velk/velkTargets.cmake", lib_ / "cmake/velk/VelkPlugin.cmake",
        root_ / "share/man/man7/velk-plugin.7.gz", root_ / "share/velk/velk-plugin.mk",
        root_ / "share/velk/velk-plugin.map", root_ / "share/velk/velk-plugin-verdict",
        root_ / "share/velk/velk-plugin-compile", root_ / "bin/velk-plugin-check",
        root_ / "libexec/velk/velk-plugin-load", root_ / "share/man/man1/velk-plugin-check.1.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  // The name cli is another program's on Debian; the plugin stays out of
  // the public library folder, where -lvelk and the cache's own entries
  // for that folder would find it.
  EXPECT_FALSE(fs::exists(root_ / "bin/cli"));
  EXPECT_FALSE(fs::exists(lib_ / "libvelk.so"));
  // The names as the build gave them: the file's from the version, the
  // soname's from the interface's version.
  EXPECT_EQ(fs::read_symlink(lib_ / build::kGreetingSoname), build::kGreetingFileName);
  EXPECT_EQ(fs::read_symlink(lib_ / "libgreeting.so"), build::kGreetingSoname);
  for (const char *page : {"Greeting.3.gz", "Add.3.gz"}) {
    EXPECT_EQ(fs::read_symlink(root_ / "share/man/man3" / page), "greeting.3.gz");
  }
}

// velk-cli adds no folder to the loader's search: a libvelk.so anywhere on
// it, /usr/local/lib included, is found before the default one.
TEST_F(Installed, CliRecordsNoSearchPath) {
  const std::string cli = (root_ / "bin/velk-cli").string();
  EXPECT_EQ(test::dynamic(cli, "NEEDED"), Names{"libc.so.6"});
  EXPECT_EQ(test::dynamic(cli, "RPATH"), Names{});
  EXPECT_EQ(test::dynamic(cli, "RUNPATH"), Names{});
}

// The folders that the loader's configuration file names: its lines that
// are neither empty nor comments.
Names folders_named_in(const fs::path &conf) {
  Names folders;
  std::istringstream lines(contents(conf));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() != '#') {
      folders.push_back(line);
    }
  }
  return folders;
}

// The one folder it names is where the default library was installed, as
// an absolute path, so that ldconfig adds it wherever the file is copied.
TEST_F(Installed, LoaderConfigurationNamesTheDefaultLibrarysFolder) {
  const Names folders = folders_named_in(conf_);
  ASSERT_EQ(folders.size(), 1U) << conf_;
  const fs::path folder = folders.front();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(on_this_machine(folder) / "libvelk.so", lib_ / "velk/libvelk.so", error))
      << folder << " " << error.message();
}

// What the loader does once that folder is in its cache, done here with
// LD_LIBRARY_PATH and no other environment. The packages' greeting is in a
// folder that the loader searches by itself, which a throwaway root is not:
// there it is named too.
TEST_F(Installed, CliRunsWithTheFolderTheConfigurationNames) {
  const Names folders = folders_named_in(conf_);
  ASSERT_EQ(folders.size(), 1U) << conf_;
  std::string path = on_this_machine(folders.front()).string();
  if (system_) {
    path.append(":").append(lib_.string());
  }
  const test::Outcome o = test::run((root_ / "bin/velk-cli").string(), path, {.empty_environment = true});
  EXPECT_EQ(o.out, test::kFourLines);
  EXPECT_TRUE(test::ended_as(o, test::exited(0)));
}

TEST_F(Installed, LibraryPathChoosesTheLibrary) {
  const test::Outcome o =
      test::run((root_ / "bin/velk-cli").string(), std::string(build::kFixtures) + "/wide_negative",
                {.empty_environment = true});
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "Add(10, 5) = -9223372036854775808");
  EXPECT_TRUE(test::ended_as(o, test::exited(0)));
}

using OwnPrefix = Installed;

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

// Outside the system's prefix greeting is in no folder the loader searches
// by itself: the default library finds it by a run path relative to its
// own folder, so also in a copy of the tree moved elsewhere. This process
// has no search path into either tree.
TEST_F(OwnPrefix, DefaultLibraryFindsGreetingInTheFolderAboveWhereverTheTreeIs) {
  const fs::path moved = moved_copy(root_);
  ASSERT_FALSE(moved.empty());
  for (const fs::path &lib : {lib_, moved / libdir_}) {
    void *const handle = ::dlopen((lib / "velk/libvelk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    Dl_info where{};
    ASSERT_NE(::dladdr(::dlsym(handle, "Add"), &where), 0);
    EXPECT_EQ(fs::canonical(where.dli_fname), fs::canonical(lib / build::kGreetingFileName));
    ::dlclose(handle);
  }
  fs::remove_all(moved.parent_path());
}

// The licence goes with the programs and libraries.
TEST_F(OwnPrefix, LicenceIsInstalled) {
  const std::string license = contents(from_environment("VELK_LICENSE"));
  ASSERT_FALSE(license.empty()) << "VELK_LICENSE names the project's LICENSE";
  EXPECT_EQ(contents(root_ / "share/doc/velk/LICENSE"), license);
}

using Packaged = Installed;

// Under /usr greeting is in a folder the loader searches by itself: a run
// path would only add failed opens to every start.
TEST_F(Packaged, DefaultLibraryRecordsNoSearchPath) {
  const std::string velk = (lib_ / "velk/libvelk.so").string();
  EXPECT_EQ(test::dynamic(velk, "RPATH"), Names{});
  EXPECT_EQ(test::dynamic(velk, "RUNPATH"), Names{});
}

// The files below a folder, by their paths relative to it.
Names files_below(const fs::path &folder) {
  Names files;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) {
      files.push_back(fs::relative(entry.path(), folder).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// velk-dev ships the plugin examples (VELK_EXAMPLES) where Debian keeps a
// package's, every file as it is in the source and uncompressed, ready to
// build.
TEST_F(Packaged, PluginExamplesAreTheSourcesOwn) {
  const fs::path source = from_environment("VELK_EXAMPLES");
  ASSERT_TRUE(fs::is_directory(source)) << "VELK_EXAMPLES names the examples' source folder";
  const fs::path shipped = root_ / "share/doc/velk-dev/examples";
  ASSERT_TRUE(fs::is_directory(shipped)) << shipped;
  const Names files = files_below(source);
  ASSERT_FALSE(files.empty()) << source;
  ASSERT_EQ(files_below(shipped), files);
  for (const std::string &file : files) {
    EXPECT_EQ(contents(shipped / file), contents(source / file)) << file;
  }
}

// A file of Debian's control format, as the copyright file and
// debian/control are: its paragraphs, each a map of field to value,
// continuation lines unfolded (" ." is an empty line), comments left out.
using Paragraph = std::map<std::string, std::string>;
std::vector<Paragraph> paragraphs_of(const std::string &text) {
  std::vector<Paragraph> paragraphs(1);
  std::string field;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('#')) {
      continue;
    }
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

// Every package that debian/control (VELK_CONTROL) makes has a copyright
// file in the Debian format, and each licence it names has its full text,
// the same as LICENSE's.
TEST_F(Packaged, CopyrightFilesGiveEveryLicenceInFull) {
  const std::string license = contents(from_environment("VELK_LICENSE"));
  ASSERT_FALSE(license.empty()) << "VELK_LICENSE names the project's LICENSE";
  Names packages;
  for (const Paragraph &p : paragraphs_of(contents(from_environment("VELK_CONTROL")))) {
    if (p.contains("Package")) {
      packages.push_back(p.at("Package"));
    }
  }
  ASSERT_FALSE(packages.empty()) << "VELK_CONTROL names debian/control";
  for (const std::string &package : packages) {
    const fs::path copyright = root_ / "share/doc" / package / "copyright";
    ASSERT_TRUE(fs::is_regular_file(copyright)) << copyright;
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
}

}  // namespace
