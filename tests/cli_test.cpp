// cli as a user meets it: a process started with the loader pointed at one
// fixture folder, its two output streams and its exit status checked exactly.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/expected.h"
#include "support/loader.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOpenFailed = "无法加载动态链接库: ";
constexpr std::string_view kNotFound = "无法找到函数: ";

std::string fixture_dir(std::string_view name) {
  return std::string(build::kFixtures) + "/" + std::string(name);
}

std::string library_in(const std::string &dir) { return dir + "/libvelk.so"; }

test::Outcome run_cli(const std::string &dir, const std::vector<std::string> &args = {},
                      test::Sink sink = test::Sink::File) {
  return test::run(std::string(build::kCli), dir, args, sink);
}

void expect_exit(const test::Outcome &o, int code) {
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == code)
      << "wanted exit " << code << ", got " << test::describe(o.status);
}

// A folder of its own for a fixture made at run time, removed afterwards.
class MadeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cli-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write_library(std::string_view bytes) const {
    std::ofstream(library_in(dir_), std::ios::binary) << bytes;
  }

  std::string dir_;
};

struct Results {
  const char *fixture;
  std::string_view lines;
};

void PrintTo(const Results &r, std::ostream *os) { *os << r.fixture; }

class FourResults : public ::testing::TestWithParam<Results> {};

TEST_P(FourResults, PrintsEachResultWholeInTableOrder) {
  const test::Outcome o = run_cli(fixture_dir(GetParam().fixture));
  EXPECT_EQ(o.out, GetParam().lines);
  EXPECT_EQ(o.err, "");
  expect_exit(o, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FourResults,
                         ::testing::Values(Results{"all_four", test::kFourLines},
                                           Results{"wide_negative",
                                                   "Add(10, 5) = -9223372036854775808\n"
                                                   "Subtract(10, 5) = 9223372036854775807\n"
                                                   "Multiply(10, 5) = -5000000000\n"
                                                   "Divide(10, 5) = 4294967296\n"}),
                         [](const auto &info) { return std::string(info.param.fixture); });

TEST(Cli, DefaultLibraryGivesTheFourLines) {
  const test::Outcome o = run_cli(std::string(build::kDefaultLibraryDir));
  EXPECT_EQ(o.out, test::kFourLines);
  EXPECT_EQ(o.err, "");
  expect_exit(o, 0);
}

TEST(Cli, ArgumentsChangeNothing) {
  const test::Outcome plain = run_cli(fixture_dir("all_four"));
  for (const auto &args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-x", "libother.so"}, {""}, {"Add", "1", "2"}}) {
    const test::Outcome o = run_cli(fixture_dir("all_four"), args);
    EXPECT_EQ(o.out, plain.out) << args.front();
    EXPECT_EQ(o.err, "");
    expect_exit(o, 0);
  }
  const test::Outcome failed = run_cli(fixture_dir("missing_divide"), {"--version"});
  EXPECT_EQ(failed.out, run_cli(fixture_dir("missing_divide")).out);
  expect_exit(failed, 1);
}

class CrashingCall : public ::testing::TestWithParam<test::Sink> {};

// Each line is written before the next call, so a crash in the third call
// leaves the first two behind whatever standard output is.
TEST_P(CrashingCall, KeepsTheLinesWrittenBeforeIt) {
  const test::Outcome o = run_cli(fixture_dir("crash_third"), {}, GetParam());
  EXPECT_EQ(o.out, "Add(10, 5) = 15\nSubtract(10, 5) = 5\n");
  EXPECT_TRUE(WIFSIGNALED(o.status)) << test::describe(o.status);
}

INSTANTIATE_TEST_SUITE_P(Sinks, CrashingCall,
                         ::testing::Values(test::Sink::File, test::Sink::Pipe, test::Sink::Terminal),
                         [](const auto &info) { return std::string(test::name_of(info.param)); });

TEST(Cli, MissingFunctionIsReportedBeforeAnyCall) {
  const std::string dir = fixture_dir("missing_divide");
  const test::Outcome o = run_cli(dir);
  EXPECT_EQ(o.out, std::string(kNotFound) + test::lookup_error(library_in(dir), "Divide") + "\n");
  EXPECT_EQ(o.err, "");
  expect_exit(o, 1);
}

struct Unresolved {
  const char *fixture;
  const char *symbol;  // the start of the name nothing defines
};

void PrintTo(const Unresolved &u, std::ostream *os) { *os << u.fixture; }

class UnresolvedReference : public ::testing::TestWithParam<Unresolved> {};

TEST_P(UnresolvedReference, IsRefusedByImmediateBinding) {
  const std::string dir = fixture_dir(GetParam().fixture);
  // Lazy binding would open it: only the driver's mode makes this fail.
  void *const lazy = ::dlopen(library_in(dir).c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(lazy, nullptr) << ::dlerror();
  ::dlclose(lazy);

  const test::Outcome o = run_cli(dir);
  const std::string why = test::open_error(library_in(dir));
  EXPECT_NE(why.find(GetParam().symbol), std::string::npos) << why;
  EXPECT_EQ(o.out, std::string(kOpenFailed) + why + "\n");
  EXPECT_EQ(o.err, "");
  expect_exit(o, 1);
}

// The second names a symbol of 6000 bytes: the line carries it whole.
INSTANTIATE_TEST_SUITE_P(Fixtures, UnresolvedReference,
                         ::testing::Values(Unresolved{"unresolved", "fixture_defined_nowhere"},
                                           Unresolved{"long_reference", "fixture_longlonglong"}),
                         [](const auto &info) { return std::string(info.param.fixture); });

TEST_F(MadeFixture, NoLibraryOnThePath) {
  // The expected text comes from our own bare-name open, which is only
  // comparable while nothing of that name is on this process's path.
  void *const own = ::dlopen("libvelk.so", RTLD_NOW | RTLD_LOCAL);
  if (own != nullptr) {
    ::dlclose(own);
    GTEST_SKIP() << "a libvelk.so is on this process's own search path";
  }
  const std::string why = ::dlerror();
  const test::Outcome o = run_cli(dir_);
  EXPECT_EQ(o.out, std::string(kOpenFailed) + why + "\n");
  EXPECT_EQ(o.err, "");
  expect_exit(o, 1);
}

// A 32-bit shared object header: right magic, wrong class for this loader.
std::string elf32_header() {
  Elf32_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS32;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
  h.e_machine = EM_386;
  h.e_version = EV_CURRENT;
  h.e_ehsize = sizeof h;
  std::string bytes(reinterpret_cast<const char *>(&h), sizeof h);
  bytes.resize(1024, '\0');
  return bytes;
}

struct BadFile {
  const char *name;
  std::string bytes;
  bool directory = false;
  // Whether the loader words it as it does for an open by full path. A
  // search passes over a file of the wrong class and names only the bare
  // name, so there the reference is the loader probe alone.
  bool same_by_full_path = true;
};

void PrintTo(const BadFile &f, std::ostream *os) { *os << f.name; }

class NotALibrary : public MadeFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(NotALibrary, FailsWithTheLoadersText) {
  if (GetParam().directory) {
    fs::create_directory(library_in(dir_));
  } else {
    write_library(GetParam().bytes);
  }
  const test::Outcome probe = test::run(std::string(build::kLoaderProbe), dir_);
  ASSERT_FALSE(probe.out.empty()) << "the loader opened it";
  if (GetParam().same_by_full_path) {
    EXPECT_EQ(probe.out, test::open_error(library_in(dir_)));
  }

  const test::Outcome o = run_cli(dir_);
  EXPECT_EQ(o.out, std::string(kOpenFailed) + probe.out + "\n");
  EXPECT_EQ(o.err, "");
  expect_exit(o, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, NotALibrary,
                         ::testing::Values(BadFile{"Empty", ""},
                                           // Longer than an ELF header, so it is judged by its content.
                                           BadFile{"Text", std::string(200, 'x') + "\nnot a shared object\n"},
                                           BadFile{"Elf32", elf32_header(), false, false},
                                           BadFile{"Directory", "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
