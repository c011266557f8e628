// cli as a user meets it: a process started with the loader pointed at one
// fixture folder, its two output streams and its exit status checked exactly.
#include <dlfcn.h>
#include <elf.h>

#include <cerrno>
#include <csignal>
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

using test::ended_as;
using test::exited;
using test::killed;
using test::Sink;

test::Outcome run_cli(const std::string &dir, const test::Options &options = {}) {
  return test::run(std::string(build::kCli), dir, options);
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
  EXPECT_TRUE(ended_as(o, exited(0)));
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
  EXPECT_TRUE(ended_as(o, exited(0)));
}

TEST(Cli, ArgumentsChangeNothing) {
  const test::Outcome plain = run_cli(fixture_dir("all_four"));
  for (const auto &args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-x", "libother.so"}, {""}, {"Add", "1", "2"}}) {
    const test::Outcome o = run_cli(fixture_dir("all_four"), {.args = args});
    EXPECT_EQ(o.out, plain.out) << args.front();
    EXPECT_TRUE(ended_as(o, exited(0))) << args.front();
  }
  const test::Outcome failed = run_cli(fixture_dir("missing_divide"), {.args = {"--version"}});
  EXPECT_EQ(failed.out, run_cli(fixture_dir("missing_divide")).out);
  EXPECT_TRUE(ended_as(failed, exited(1)));
}

class CrashingCall : public ::testing::TestWithParam<Sink> {};

// Each line is written before the next call, so a crash in the third call
// leaves the first two behind whatever standard output is.
TEST_P(CrashingCall, KeepsTheLinesWrittenBeforeIt) {
  const test::Outcome o = run_cli(fixture_dir("crash_third"), {.sink = GetParam()});
  EXPECT_EQ(o.out, "Add(10, 5) = 15\nSubtract(10, 5) = 5\n");
  EXPECT_TRUE(ended_as(o, killed(SIGILL)));
}

INSTANTIATE_TEST_SUITE_P(Sinks, CrashingCall, ::testing::Values(Sink::File, Sink::Pipe, Sink::Terminal),
                         [](const auto &info) { return std::string(test::name_of(info.param)); });

TEST(Cli, MissingFunctionIsReportedBeforeAnyCall) {
  const std::string dir = fixture_dir("missing_divide");
  const test::Outcome o = run_cli(dir);
  EXPECT_EQ(o.out, std::string(kNotFound) + test::lookup_error(library_in(dir), "Divide") + "\n");
  EXPECT_TRUE(ended_as(o, exited(1)));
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
  EXPECT_TRUE(ended_as(o, exited(1)));
}

// The second names a symbol of 6000 bytes: the line carries it whole.
INSTANTIATE_TEST_SUITE_P(Fixtures, UnresolvedReference,
                         ::testing::Values(Unresolved{"unresolved", "fixture_defined_nowhere"},
                                           Unresolved{"long_reference", "fixture_longlonglong"}),
                         [](const auto &info) { return std::string(info.param.fixture); });

TEST_F(MadeFixture, NoLibraryOnThePath) {
  // The expected text comes from our own bare-name open, which is only
  // comparable while nothing of that name is on this process's path.
  if (const std::string found = test::found_by_search(); !found.empty()) {
    GTEST_SKIP() << "the loader finds " << found << " on its default path";
  }
  const std::string why = test::open_error("libvelk.so");
  const test::Outcome o = run_cli(dir_);
  EXPECT_EQ(o.out, std::string(kOpenFailed) + why + "\n");
  EXPECT_TRUE(ended_as(o, exited(1)));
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
  // A search passes over a file of the wrong class and goes on to the
  // loader's default path, where it may find an installed libvelk.so.
  if (const std::string found = test::found_by_search(); !GetParam().same_by_full_path && !found.empty()) {
    GTEST_SKIP() << "the loader finds " << found << " on its default path";
  }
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
  EXPECT_TRUE(ended_as(o, exited(1)));
}

INSTANTIATE_TEST_SUITE_P(Files, NotALibrary,
                         ::testing::Values(BadFile{"Empty", ""},
                                           // Longer than an ELF header, so it is judged by its content.
                                           BadFile{"Text", std::string(200, 'x') + "\nnot a shared object\n"},
                                           BadFile{"Elf32", elf32_header(), false, false},
                                           BadFile{"Directory", "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard output that will not take the lines, or takes them only slowly:
// every byte that can get out does, in order, and a write that fails ends
// the run at once with status 1 and one line on standard error.
struct WriteCase {
  const char *label;
  const char *fixture;
  test::Options options;
  std::string (*out)();  // what standard output receives (after any filler)
  test::End end;
  int error;  // the errno whose text cli gives on standard error; 0: none
};

void PrintTo(const WriteCase &w, std::ostream *os) { *os << w.label; }

std::string nothing() { return {}; }
std::string four_lines() { return std::string(test::kFourLines); }
// A file size limit of 30 bytes: the first line and 14 bytes of the second.
constexpr rlim_t kFileSizeLimit = 30;
std::string what_fits() { return std::string(test::kFourLines.substr(0, kFileSizeLimit)); }
std::string long_failure_line() {
  return std::string(kOpenFailed) + test::open_error(library_in(fixture_dir("long_reference"))) + "\n";
}

class WriteFailure : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteFailure, LosesNoByteAndReportsWhatFails) {
  const WriteCase &w = GetParam();
  const test::Outcome o = run_cli(fixture_dir(w.fixture), w.options);
  ASSERT_GE(o.out.size(), o.filler);
  EXPECT_EQ(o.out.substr(0, o.filler), std::string(o.filler, test::kFill));
  EXPECT_EQ(o.out.substr(o.filler), w.out());
  const std::string err =
      w.error == 0 ? "" : "无法写入标准输出: " + std::string(std::strerror(w.error)) + "\n";
  EXPECT_TRUE(ended_as(o, w.end, err));
}

// crash_third traps in its third call: a run that ends with status 1 there
// made no call after the failed write.
INSTANTIATE_TEST_SUITE_P(
    Stdout, WriteFailure,
    ::testing::Values(
        WriteCase{"DevFull", "crash_third", {.sink = Sink::DevFull}, nothing, exited(1), ENOSPC},
        WriteCase{"Closed", "crash_third", {.sink = Sink::Closed}, nothing, exited(1), EBADF},
        WriteCase{"ReaderGoneSigpipeIgnored",
                  "crash_third",
                  {.sink = Sink::ReaderGone, .ignored_signals = {SIGPIPE}},
                  nothing,
                  exited(1),
                  EPIPE},
        WriteCase{"ReaderGoneSigpipeDefault",
                  "crash_third",
                  {.sink = Sink::ReaderGone},
                  nothing,
                  killed(SIGPIPE),
                  0},
        WriteCase{"FileSizeLimit",
                  "crash_third",
                  {.ignored_signals = {SIGXFSZ}, .file_size_limit = kFileSizeLimit},
                  what_fits,
                  exited(1),
                  EFBIG},
        WriteCase{
            "FullNonBlockingPipe", "all_four", {.sink = Sink::FullNonBlockingPipe}, four_lines, exited(0), 0},
        WriteCase{"SlowPipe", "all_four", {.sink = Sink::SlowPipe}, four_lines, exited(0), 0},
        WriteCase{
            "SlowPipeLongText", "long_reference", {.sink = Sink::SlowPipe}, long_failure_line, exited(1), 0},
        WriteCase{"SlowNonBlockingPipeLongText",
                  "long_reference",
                  {.sink = Sink::SlowNonBlockingPipe},
                  long_failure_line,
                  exited(1),
                  0},
        // The failure lines go the same way as the result lines.
        WriteCase{
            "DevFullOpenFailureLine", "unresolved", {.sink = Sink::DevFull}, nothing, exited(1), ENOSPC},
        WriteCase{"DevFullMissingFunctionLine",
                  "missing_divide",
                  {.sink = Sink::DevFull},
                  nothing,
                  exited(1),
                  ENOSPC}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
