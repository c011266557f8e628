// cli as a user meets it: a process started with the loader pointed at one
// fixture folder, its two output streams and its exit status checked exactly.
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "support/loader.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOpenFailed = "无法加载动态链接库: ";
constexpr std::string_view kNotFound = "无法找到函数: ";
constexpr std::string_view kWriteFailed = "无法写入标准输出: ";
// cli's reasons for a copy of its standard output that the library took.
constexpr const char *kCopyClosed = "copy of standard output closed by the library";
constexpr const char *kCopyReplaced = "copy of standard output replaced by the library";
constexpr const char *kCopyMovedBack = "copy of standard output reopened or rewound by the library";
constexpr const char *kAppendCleared = "standard output no longer appends: its append flag was cleared";
constexpr const char *kLockHeld = "stdout locked by another thread, which does not let go";

// cli's first line, Add's, as the four lines' home has it.
constexpr std::string_view kAddLine = test::kFourLines.substr(0, test::kFourLines.find('\n') + 1);
// The four lines, each with its newline.
std::vector<std::string_view> each_of_the_four_lines() {
  std::vector<std::string_view> lines;
  for (std::string_view rest = test::kFourLines; !rest.empty();) {
    const std::size_t end = rest.find('\n') + 1;
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return lines;
}
// with_lines({a, b, c}): a, cli's first line, b, its second line, c, and
// the rest of its lines.
std::string with_lines(std::initializer_list<std::string_view> texts) {
  const std::vector<std::string_view> lines = each_of_the_four_lines();
  std::string out;
  std::size_t line = 0;
  for (const std::string_view text : texts) {
    out += text;
    if (line < lines.size()) {
      out += lines[line++];
    }
  }
  while (line < lines.size()) {
    out += lines[line++];
  }
  return out;
}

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

// A folder of the test's own, removed afterwards: for a fixture made at run
// time, or a file that a fixture writes.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cli-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

std::string contents(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What prints_much and prints_at_exit print: count lines of 40 bytes, the
// line's number after zeros.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    text += std::string(39 - number.size(), '0') + number + "\n";
  }
  return text;
}
// What prints_at_exit prints, from its exit handler and its destructor.
std::string text_at_exit() { return "[atexit]\n" + numbered_lines(100); }

// Why a row cannot run where /proc is not mounted (in a chroot, say), or
// empty where it is: what needs it is given in need.
std::string without_proc(const char *need) {
  if (need == nullptr || fs::exists("/proc/self/fd")) {
    return {};
  }
  return std::string("/proc is not mounted, and ") + need;
}
constexpr const char *kReopenNeedsProc = "cli opens a non-blocking pipe anew as a blocking one through it";
constexpr const char *kFreopenNeedsProc = "the C library's freopen(NULL, ...) opens the file anew through it";
constexpr const char *kReopenedNeedsProc = "the library opens its standard output anew through it";

struct Results {
  const char *name;
  std::string dir;
  std::string lines;
  Sink sink = Sink::File;
};

void PrintTo(const Results &r, std::ostream *os) { *os << r.name; }

class FourResults : public ::testing::TestWithParam<Results> {};

TEST_P(FourResults, PrintsEachResultWholeInTableOrder) {
  const test::Outcome o = run_cli(GetParam().dir, {.sink = GetParam().sink});
  EXPECT_EQ(o.out, GetParam().lines);
  EXPECT_TRUE(ended_as(o, exited(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, FourResults,
    ::testing::Values(Results{"WideAndNegative", fixture_dir("wide_negative"),
                              "Add(10, 5) = -9223372036854775808\n"
                              "Subtract(10, 5) = 9223372036854775807\n"
                              "Multiply(10, 5) = -5000000000\n"
                              "Divide(10, 5) = 4294967296\n"},
                      // A library's own stdio text stands just before the line of its call.
                      Results{"LibraryTextInPlace", fixture_dir("prints"),
                              with_lines({"", "[sub]", "", "[div]\n"}), Sink::Pipe}),
    [](const auto &info) { return std::string(info.param.name); });

// Libraries that do nothing wrong, some of them unusual things to their
// standard output that anyone may do, on each kind of standard output:
// cli's four lines, status 0 and nothing on standard error, always.
struct Sound {
  const char *name;
  std::string dir;
  std::vector<std::string> env = {};
};

void PrintTo(const Sound &s, std::ostream *os) { *os << s.name; }

class SoundLibrary : public ::testing::TestWithParam<std::tuple<Sound, Sink>> {};

TEST_P(SoundLibrary, GetsFourLinesAndNoWord) {
  const auto &[library, sink] = GetParam();
  if (const std::string why = test::unavailable(sink); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const test::Outcome o = run_cli(library.dir, {.sink = sink, .env = library.env});
  EXPECT_EQ(o.out, test::kFourLines);
  EXPECT_TRUE(ended_as(o, exited(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, SoundLibrary,
    ::testing::Combine(
        ::testing::Values(Sound{"AllFour", fixture_dir("all_four")},
                          Sound{"DefaultLibrary", std::string(build::kDefaultLibraryDir)},
                          // Opened with local scope, the library's names stay its own.
                          Sound{"LocalScope", fixture_dir("local_scope")},
                          // Streams of the library's own that fail are not standard output.
                          Sound{"LibrarysOwnStreamsFailing", fixture_dir("own_streams")},
                          Sound{"StdoutReassignedToAFailingStream", fixture_dir("reassigns_stdout")},
                          // All pipes share one device: the inode tells the library's pipe from cli's.
                          Sound{"OwnPipeOnDescriptor1ReaderGone", fixture_dir("own_pipe_on_stdout")},
                          // Flags of the open file description cli's copy shares, which
                          // anyone holding it may change.
                          Sound{"LogThroughFdopenAppend", fixture_dir("appends_through_fdopen")},
                          Sound{"AppendFlagSet", fixture_dir("sets_status_flags"), {"FIXTURE_FLAGS=append"}},
                          Sound{
                              "NonBlockingSet", fixture_dir("sets_status_flags"), {"FIXTURE_FLAGS=nonblock"}},
                          // cli sets close-on-exec on its copy again.
                          Sound{"CloseOnExecCleared", fixture_dir("clears_close_on_exec")},
                          // The same open file description put back over the copy.
                          Sound{"Dup3OverTheCopy", fixture_dir("dup3_over_copy")},
                          // A bounded wait, then the flush the C library's own exit does.
                          Sound{"ThreadHoldsTheLockAtExit", fixture_dir("holds_lock_at_exit")}),
        ::testing::Values(Sink::File, Sink::Pipe, Sink::Terminal, Sink::FullNonBlockingSocket)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) + "On" +
             std::string(test::name_of(std::get<1>(info.param)));
    });

// Standard output opened to append, as a shell's >> opens it, on a file
// that holds a line already: cli appends its lines after it, whatever
// others holding the description set, unless appending is turned off,
// where a line could land over text another holder appended.
struct Appended {
  const char *name;
  const char *fixture;
  std::vector<std::string> env = {};
  std::string_view after;  // what follows the line that was there
  int status;
  const char *reason;  // null: nothing on standard error
};

void PrintTo(const Appended &a, std::ostream *os) { *os << a.name; }

class AppendingOutput : public Scratch, public ::testing::WithParamInterface<Appended> {};

TEST_P(AppendingOutput, KeepsWhatWasThere) {
  const Appended &a = GetParam();
  const std::string file = dir_ + "/out";
  constexpr std::string_view kThere = "[there]\n";
  std::ofstream(file) << kThere;
  test::Options options{.env = a.env};
  options.args = {file};
  const std::vector<std::string> cli = test::command_for(build::kCli);
  options.args.insert(options.args.end(), cli.begin(), cli.end());
  const test::Outcome o = test::run(fixture_dir("appends_to_file"), fixture_dir(a.fixture), options);
  EXPECT_EQ(contents(file), std::string(kThere) + std::string(a.after));
  const std::string err = a.reason != nullptr ? std::string(kWriteFailed) + a.reason + "\n" : "";
  EXPECT_TRUE(ended_as(o, exited(a.status), err));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AppendingOutput,
    ::testing::Values(
        Appended{"AllFour", "all_four", {}, test::kFourLines, 0, nullptr},
        Appended{"LogThroughFdopenAppend", "appends_through_fdopen", {}, test::kFourLines, 0, nullptr},
        Appended{
            "AppendFlagSet", "sets_status_flags", {"FIXTURE_FLAGS=append"}, test::kFourLines, 0, nullptr},
        // fcntl(1, F_SETFL, O_NONBLOCK) clears O_APPEND.
        Appended{"NonBlockingSetAlone",
                 "sets_status_flags",
                 {"FIXTURE_FLAGS=nonblock"},
                 kAddLine,
                 1,
                 kAppendCleared}),
    [](const auto &info) { return std::string(info.param.name); });

// The library's stdout is the C library's own, on descriptor 1, whatever
// the library does with it; cli's lines keep to the standard output cli
// was started with, each after what the library printed to stdout before
// it. Where the library's own choices decide the order of its text, the
// row shows what any program gets.
enum class Via { Cli, Stdbuf, Preload };

struct Behaviour {
  const char *name;
  const char *fixture;
  Sink sink;
  std::string out;  // standard output, exactly
  Via via = Via::Cli;
  // What the fixture's log file, FIXTURE_LOG, holds at the end; null: the
  // fixture writes none.
  const char *log = nullptr;
  // What of the row needs /proc; null: nothing.
  const char *needs_proc = nullptr;
};

void PrintTo(const Behaviour &b, std::ostream *os) { *os << b.name; }

class LibraryStdout : public Scratch, public ::testing::WithParamInterface<Behaviour> {};

TEST_P(LibraryStdout, IsTheLibrarysAndCliKeepsItsLines) {
  const Behaviour &b = GetParam();
  const std::string log = dir_ + "/log";
  test::Options options{.sink = b.sink, .env = {"FIXTURE_LOG=" + log}};
  std::string program(build::kCli);
  if (b.via != Via::Cli && !build::kEmulator.empty()) {
    GTEST_SKIP() << "a host library preloaded into the emulator is not preloaded into cli";
  }
  if (const std::string why = without_proc(b.needs_proc); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = test::unavailable(b.sink); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (b.via != Via::Cli) {
    // In a sanitized build, AddressSanitizer wants its runtime loaded
    // first, and the preloaded library comes before it.
    options.env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  if (b.via == Via::Stdbuf) {
    ASSERT_TRUE(build::kStdbuf.starts_with('/')) << "stdbuf (coreutils) is not installed";
    program = build::kStdbuf;
    options.args = {"-oL", std::string(build::kCli)};
  } else if (b.via == Via::Preload) {
    options.env.push_back("LD_PRELOAD=" + std::string(build::kPreloadPrints));
  }
  const test::Outcome o = test::run(program, fixture_dir(b.fixture), options);
  EXPECT_EQ(o.out, b.out);
  EXPECT_TRUE(ended_as(o, exited(0)));
  if (b.log != nullptr) {
    EXPECT_EQ(contents(log), b.log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, LibraryStdout,
    ::testing::Values(
        Behaviour{"WideOutput", "wide_output", Sink::Pipe, with_lines({"[wprintf]", "[putwc]\n"})},
        Behaviour{"Wcout", "wcout", Sink::Pipe, with_lines({"[wcout]"})},
        // Its own buffer, flushed in Add and at exit, after cli's lines.
        Behaviour{"UnsyncedCout", "unsynced_cout", Sink::Pipe, with_lines({"[flushed]"}) + "[at exit]\n"},
        Behaviour{"DirectWriteBeforeItsBufferedText", "direct_write", Sink::Pipe,
                  with_lines({"", "[direct]\n[buffered]"})},
        Behaviour{"FreopenToAFile", "freopens_log", Sink::File, with_lines({}), Via::Cli, "[log]\n"},
        Behaviour{"FreopenNullOnAPipe", "freopens_null", Sink::Pipe, with_lines({"", "[reopened]\n"}),
                  Via::Cli, nullptr, kFreopenNeedsProc},
        // The reopening truncates the file; the library writes from its
        // start, cli goes on where it was, and a hole of zeros is between.
        Behaviour{
            "FreopenNullOnAFile", "freopens_null", Sink::File,
            "[reopened]\n" + std::string(kAddLine.size() - 11, '\0') + with_lines({}).substr(kAddLine.size()),
            Via::Cli, nullptr, kFreopenNeedsProc},
        // What it prints after closing stdout fails, and is its own business.
        Behaviour{"Fclose", "closes_stdout", Sink::Pipe, with_lines({})},
        Behaviour{"LogOnDescriptor1", "log_on_stdout", Sink::File, with_lines({}), Via::Cli, "[log]\n"},
        Behaviour{"PreloadedConstructorText", "all_four", Sink::File, with_lines({"[preload]\n"}),
                  Via::Preload},
        Behaviour{"ChildAfterLineUnderStdbuf", "runs_child", Sink::Pipe, with_lines({"[parent]\n[child]\n"}),
                  Via::Stdbuf},
        Behaviour{"ChildOvertakesBufferedText", "runs_child", Sink::Pipe,
                  with_lines({"[child]\n[parent]\n"})},
        // Line by line on a terminal: the progress line is out before the call goes on.
        Behaviour{"LineOnATerminalBeforeASlowCall", "progress", Sink::Terminal, with_lines({"[working]\n"})},
        Behaviour{"HeldOnAFile", "progress", Sink::File,
                  "[working]\nAdd(10, 5) = -10\n" + with_lines({}).substr(kAddLine.size())},
        // Its exit handler's and its destructor's text, flushed by cli at
        // exit and checked there.
        Behaviour{"TextAtExit", "prints_at_exit", Sink::Pipe, with_lines({}) + text_at_exit()}),
    [](const auto &info) { return std::string(info.param.name); });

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

// The library's threads print through stdout, each line in one printf,
// while cli writes its lines: every line of cli's stands whole on a line
// of its own, never inside one of theirs, in order. A run shows a line
// landing inside theirs only now and then, hence the runs.
TEST(Cli, LinesStayWholeBesideTheLibrarysThreads) {
  constexpr int kRuns = 30;
  const std::regex theirs("T[0-9]+-[0-9]+");
  const std::string expected(test::kFourLines);
  for (int run = 0; run < kRuns; ++run) {
    const test::Outcome o = run_cli(fixture_dir("threads_print"), {.sink = Sink::Pipe});
    ASSERT_TRUE(ended_as(o, exited(0))) << "run " << run;
    std::string ours;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) {
      if (!std::regex_match(line, theirs)) {
        ours += line + "\n";
      }
    }
    ASSERT_EQ(ours, expected) << "run " << run << ":\n" << o.out;
  }
}

// A descriptor opened with O_PATH is open: cli leaves it be, as any
// program would, and runs.
class PathDescriptor : public ::testing::TestWithParam<int> {};

TEST_P(PathDescriptor, IsOpen) {
  test::Options options{.args = {std::to_string(GetParam())}};
  const std::vector<std::string> cli = test::command_for(build::kCli);
  options.args.insert(options.args.end(), cli.begin(), cli.end());
  const test::Outcome o = test::run(fixture_dir("with_path_descriptor"), fixture_dir("all_four"), options);
  EXPECT_EQ(o.out, test::kFourLines);
  EXPECT_TRUE(ended_as(o, exited(0)));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, PathDescriptor, ::testing::Values(STDIN_FILENO, STDERR_FILENO),
                         [](const auto &info) {
                           return info.param == STDIN_FILENO ? "StandardInput" : "StandardError";
                         });

struct Crash {
  const char *name;
  const char *fixture;
  Sink sink;
  std::string_view out;
};

void PrintTo(const Crash &c, std::ostream *os) { *os << c.name; }

class CrashingCall : public ::testing::TestWithParam<Crash> {};

// Each line is written before the next call, and the library's stdio text
// before it, so a crash in a later call leaves them behind whatever
// standard output is.
TEST_P(CrashingCall, KeepsWhatWasWrittenBeforeIt) {
  if (const std::string why = test::unavailable(GetParam().sink); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const test::Outcome o = run_cli(fixture_dir(GetParam().fixture), {.sink = GetParam().sink});
  EXPECT_EQ(o.out, GetParam().out);
  EXPECT_TRUE(ended_as(o, killed(SIGILL)));
}

constexpr std::string_view kTwoLines =
    test::kFourLines.substr(0, test::kFourLines.find('\n', kAddLine.size()) + 1);
const std::string kTextAndALine = "[add]" + std::string(kAddLine);

INSTANTIATE_TEST_SUITE_P(
    Calls, CrashingCall,
    ::testing::Values(Crash{"ThirdOnAFile", "crash_third", Sink::File, kTwoLines},
                      Crash{"ThirdOnAPipe", "crash_third", Sink::Pipe, kTwoLines},
                      Crash{"ThirdOnATerminal", "crash_third", Sink::Terminal, kTwoLines},
                      Crash{"AfterLibraryTextOnAFile", "prints_then_crashes", Sink::File, kTextAndALine},
                      Crash{"AfterLibraryTextOnAPipe", "prints_then_crashes", Sink::Pipe, kTextAndALine}),
    [](const auto &info) { return std::string(info.param.name); });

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

// A library cli cannot use, and the one line it must print for it: the
// words, then the loader's own text for the same case, asked of the loader
// by this process. Loader texts are never written into the tests.
struct Unusable {
  const char *name;
  const char *fixture = nullptr;  // a built fixture; otherwise a folder made for the row
  // What the made folder's libvelk.so is: these bytes, a directory, or
  // nothing at all.
  std::string bytes;
  bool directory = false;
  bool absent = false;
  // Whether a search may go on past it to the default path (where an
  // installed libvelk.so would answer instead): nothing, or a file of the
  // wrong class, which a search passes over.
  bool search_goes_on = false;
  // For a lookup failure, the missing symbol; otherwise the open fails.
  const char *missing = nullptr;
  // For a reference that only immediate binding refuses, the start of its
  // name, which the loader's text must carry.
  const char *unresolved = nullptr;
};

void PrintTo(const Unusable &u, std::ostream *os) { *os << u.name; }

class UnusableLibrary : public Scratch, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableLibrary, GetsOneLineWithTheLoadersText) {
  const Unusable &u = GetParam();
  if (const std::string found = test::found_by_search(); u.search_goes_on && !found.empty()) {
    GTEST_SKIP() << "the loader finds " << found << " on its default path";
  }
  const std::string dir = u.fixture != nullptr ? fixture_dir(u.fixture) : dir_;
  if (u.fixture != nullptr || u.absent) {
    // Nothing to make.
  } else if (u.directory) {
    fs::create_directory(library_in(dir));
  } else {
    std::ofstream(library_in(dir), std::ios::binary) << u.bytes;
  }

  std::string expected;
  if (u.missing != nullptr) {
    expected = std::string(kNotFound) + test::lookup_error(library_in(dir), u.missing);
  } else {
    // The loader's words for a search of the bare name, as cli makes it.
    const test::Outcome probe = test::run(std::string(build::kLoaderProbe), dir);
    ASSERT_FALSE(probe.out.empty()) << "the loader opened it";
    expected = std::string(kOpenFailed) + probe.out;
  }
  if (u.unresolved != nullptr) {
    EXPECT_NE(expected.find(u.unresolved), std::string::npos) << expected;
    // Lazy binding would open it: only the driver's mode makes this fail.
    void *const lazy = ::dlopen(library_in(dir).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lazy, nullptr) << ::dlerror();
    ::dlclose(lazy);
  }

  const test::Outcome o = run_cli(dir);
  EXPECT_EQ(o.out, expected + "\n");
  EXPECT_TRUE(ended_as(o, exited(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableLibrary,
    ::testing::Values(
        Unusable{.name = "NoneOnThePath", .absent = true, .search_goes_on = true},
        Unusable{.name = "EmptyFile"},
        // Longer than an ELF header, so it is judged by its content.
        Unusable{.name = "TextFile", .bytes = std::string(200, 'x') + "\nnot a shared object\n"},
        Unusable{.name = "Elf32", .bytes = elf32_header(), .search_goes_on = true},
        Unusable{.name = "Directory", .directory = true},
        Unusable{
            .name = "UnresolvedReference", .fixture = "unresolved", .unresolved = "fixture_defined_nowhere"},
        // A symbol name of 6000 bytes: the line carries it whole.
        Unusable{
            .name = "UnresolvedLongName", .fixture = "long_reference", .unresolved = "fixture_longlonglong"},
        Unusable{.name = "MissingFunction", .fixture = "missing_divide", .missing = "Divide"}),
    [](const auto &info) { return std::string(info.param.name); });

// A name that resolves to address 0 is no function: one line, in the
// loader's style, before any call (the other three trap if called).
TEST(Cli, NullFunctionIsReportedNotCalled) {
  const test::Outcome o = run_cli(fixture_dir("null_divide"));
  EXPECT_EQ(o.out, std::string(kNotFound) + "libvelk.so: null function address: Divide\n");
  EXPECT_TRUE(ended_as(o, exited(1)));
}

// Standard output or error that will not take the lines, or takes them only
// slowly, and standard descriptors that are closed: every byte that can get
// out does, in order, and a write that fails ends the run at once with
// status 1 and one line on standard error. One table for each concern, all
// checked alike.
struct WriteCase {
  const char *name;
  const char *fixture;
  test::Options options;
  std::string (*out)();  // what standard output receives
  test::End end;
  int error;  // the errno whose text cli gives on standard error; 0: none
  // The fixture writes the file FIXTURE_LOG names; null: no such file.
  // What it holds at the end: for a fixture that opens it when loaded and
  // writes nothing, nothing of cli's may land there.
  const char *log = nullptr;
  // The fixture sets its locale from the environment, which chooses the
  // test's catalog translating the C library's text for ENOSPC.
  bool translated = false;
  // cli's own reason, in place of the C library's text for error.
  const char *reason = nullptr;
  // What of the row needs /proc; null: nothing.
  const char *needs_proc = nullptr;
};

void PrintTo(const WriteCase &w, std::ostream *os) { *os << w.name; }

std::string nothing() { return {}; }
std::string four_lines() { return std::string(test::kFourLines); }
// A file size limit of 30 bytes: the first line and 14 bytes of the second.
constexpr rlim_t kFileSizeLimit = 30;
std::string what_fits() { return std::string(test::kFourLines.substr(0, kFileSizeLimit)); }
// 18 bytes: the first line and two bytes of the text the library printed.
constexpr rlim_t kFlushLimit = 18;
std::string line_and_two_bytes() { return std::string(kAddLine) + "[s"; }
std::string long_failure_line() {
  return std::string(kOpenFailed) + test::open_error(library_in(fixture_dir("long_reference"))) + "\n";
}

// What prints_much prints in Add, before cli's first line: more than a
// pipe holds.
std::string much_text() { return numbered_lines(500); }
std::string add_line() { return std::string(kAddLine); }
// 2 KiB: the four lines and the start of the text printed at exit.
constexpr rlim_t kExitTextLimit = 2048;
std::string lines_and_text_at_exit_to_limit() {
  return (four_lines() + text_at_exit()).substr(0, kExitTextLimit);
}
std::string much_text_and_four_lines() { return much_text() + four_lines(); }
std::string loaded_then_missing_function() {
  return "[loaded]" + std::string(kNotFound) +
         test::lookup_error(library_in(fixture_dir("prints_missing_divide")), "Divide") + "\n";
}

// A catalog of the C library's texts for the language "xx" with one
// message translated, as a translated system has them; written by the test
// so that no locale need be installed.
constexpr std::string_view kLanguage = "xx";
constexpr std::string_view kTranslatedNoSpace = "Kein Speicherplatz mehr auf dem Gerät";
std::string translated_then_four_lines() { return std::string(kTranslatedNoSpace) + "\n" + four_lines(); }

void write_catalog(const std::string &dir) {
  // The GNU message catalog format: a header, the tables of originals and
  // of translations (length and offset of each string), no hash table,
  // then the strings, each ending in a NUL.
  const std::string original = std::strerror(ENOSPC);
  const std::string translation(kTranslatedNoSpace);
  constexpr std::uint32_t kHeader = 7 * 4;
  constexpr std::uint32_t kStrings = kHeader + 2 * 8;
  const auto size = [](const std::string &text) { return static_cast<std::uint32_t>(text.size()); };
  const std::uint32_t words[] = {0x950412de,
                                 0,
                                 1,
                                 kHeader,
                                 kHeader + 8,
                                 0,
                                 kStrings,
                                 size(original),
                                 kStrings,
                                 size(translation),
                                 kStrings + size(original) + 1};
  const fs::path messages = fs::path(dir) / kLanguage / "LC_MESSAGES";
  fs::create_directories(messages);
  std::ofstream catalog(messages / "libc.mo", std::ios::binary);
  catalog.write(reinterpret_cast<const char *>(words), sizeof words);
  catalog << original << '\0' << translation << '\0';
}

class WriteCases : public Scratch, public ::testing::WithParamInterface<WriteCase> {
 protected:
  void Check() {
    const WriteCase &w = GetParam();
    if (const std::string why = without_proc(w.needs_proc); !why.empty()) {
      GTEST_SKIP() << why;
    }
    test::Options options = w.options;
    const std::string log = dir_ + "/log";
    if (w.log != nullptr) {
      options.env.push_back("FIXTURE_LOG=" + log);
    }
    if (w.translated) {
      write_catalog(dir_);
      options.env.insert(options.env.end(), {"LC_ALL=C.UTF-8", "LANGUAGE=" + std::string(kLanguage),
                                             "FIXTURE_LOCALEDIR=" + dir_});
    }
    const test::Outcome o = run_cli(fixture_dir(w.fixture), options);
    EXPECT_EQ(o.out, w.out());
    const std::string why = w.reason != nullptr ? w.reason : std::strerror(w.error);
    const std::string err = (w.error == 0 && w.reason == nullptr) || w.options.err_sink == Sink::Closed
                                ? ""
                                : std::string(kWriteFailed) + why + "\n";
    EXPECT_TRUE(ended_as(o, w.end, err));
    if (w.log != nullptr) {
      ASSERT_TRUE(fs::exists(log)) << "the fixture opened no log";
      EXPECT_EQ(contents(log), w.log);
    }
    // Waiting for room is a wait, not a loop: the rows that pause 300 ms
    // before reading take a small part of that in CPU time.
    EXPECT_LT(o.cpu_us, 150'000) << "cli used " << o.cpu_us << " us of CPU";
  }
};

// What standard output and error are: full, closed, gone, or limited in
// size. crash_third traps in its third call: a run that ends with status 1
// there made no call after the failed write.
class StandardStreams : public WriteCases {};

TEST_P(StandardStreams, LoseNoByteAndTellWhatFails) { Check(); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, StandardStreams,
    ::testing::Values(
        WriteCase{"DevFull", "crash_third", {.sink = Sink::DevFull}, nothing, exited(1), ENOSPC},
        WriteCase{"Closed", "crash_third", {.sink = Sink::Closed}, nothing, exited(1), EBADF},
        // A file the library opens cannot take the closed descriptor's place.
        WriteCase{"ClosedWhileLibraryOpensAFile",
                  "opens_log",
                  {.sink = Sink::Closed},
                  nothing,
                  exited(1),
                  EBADF,
                  ""},
        WriteCase{"ClosedStandardErrorWhileLibraryOpensAFile",
                  "opens_log",
                  {.sink = Sink::DevFull, .err_sink = Sink::Closed},
                  nothing,
                  exited(1),
                  ENOSPC,
                  ""},
        WriteCase{"ClosedStandardInput", "opens_log", {.stdin_closed = true}, four_lines, exited(0), 0, ""},
        // Both filled, each in its place: the library is opened.
        WriteCase{"ClosedStandardInputAndOutput",
                  "opens_log",
                  {.sink = Sink::Closed, .stdin_closed = true},
                  nothing,
                  exited(1),
                  EBADF,
                  ""},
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
        // Past the limit a write fails, SIGXFSZ or not; the bytes before it stay.
        WriteCase{"FileSizeLimit",
                  "crash_third",
                  {.ignored_signals = {SIGXFSZ}, .file_size_limit = kFileSizeLimit},
                  what_fits,
                  exited(1),
                  EFBIG},
        WriteCase{"FileSizeLimitSigxfszDefault",
                  "crash_third",
                  {.file_size_limit = kFileSizeLimit},
                  what_fits,
                  exited(1),
                  EFBIG},
        // The library's stdio text is flushed before the line, and fails like it.
        WriteCase{"FileSizeLimitInLibraryText",
                  "prints",
                  {.ignored_signals = {SIGXFSZ}, .file_size_limit = kFlushLimit},
                  line_and_two_bytes,
                  exited(1),
                  EFBIG},
        WriteCase{"FileSizeLimitInLibraryTextSigxfszDefault",
                  "prints",
                  {.file_size_limit = kFlushLimit},
                  line_and_two_bytes,
                  exited(1),
                  EFBIG},
        // What the library prints at exit is checked after its destructor
        // has run, as its text before a line is.
        WriteCase{"FileSizeLimitInTextAtExit",
                  "prints_at_exit",
                  {.file_size_limit = kExitTextLimit},
                  lines_and_text_at_exit_to_limit,
                  exited(1),
                  EFBIG}),
    [](const auto &info) { return std::string(info.param.name); });

// Standard output that takes bytes only after a pause or a few at a time,
// blocking or not, and signals that cut cli's writes and waits short: every
// line gets out, and the library's stdio text with it.
class SlowOutput : public WriteCases {};

TEST_P(SlowOutput, GetsEveryByteInOrder) { Check(); }

INSTANTIATE_TEST_SUITE_P(
    Sinks, SlowOutput,
    ::testing::Values(
        WriteCase{"FullPipe", "all_four", {.sink = Sink::FullPipe}, four_lines, exited(0), 0},
        WriteCase{
            "FullNonBlockingPipe", "all_four", {.sink = Sink::FullNonBlockingPipe}, four_lines, exited(0), 0},
        // A timer signal without SA_RESTART cuts every blocked write and wait short.
        WriteCase{"FullPipeUnderSignals", "interrupts", {.sink = Sink::FullPipe}, four_lines, exited(0), 0},
        WriteCase{"FullNonBlockingPipeUnderSignals",
                  "interrupts",
                  {.sink = Sink::FullNonBlockingPipe},
                  four_lines,
                  exited(0),
                  0},
        WriteCase{"SlowPipe", "all_four", {.sink = Sink::SlowPipe}, four_lines, exited(0), 0},
        WriteCase{
            "SlowNonBlockingPipe", "all_four", {.sink = Sink::SlowNonBlockingPipe}, four_lines, exited(0), 0},
        WriteCase{
            "SlowPipeLongText", "long_reference", {.sink = Sink::SlowPipe}, long_failure_line, exited(1), 0},
        WriteCase{"SlowNonBlockingPipeLongText",
                  "long_reference",
                  {.sink = Sink::SlowNonBlockingPipe},
                  long_failure_line,
                  exited(1),
                  0},
        // The library's stdout is made blocking for it, so that the C
        // library waits for room too.
        WriteCase{.name = "FullNonBlockingPipeLibraryText",
                  .fixture = "prints_much",
                  .options = {.sink = Sink::FullNonBlockingPipe},
                  .out = much_text_and_four_lines,
                  .end = exited(0),
                  .error = 0,
                  .needs_proc = kReopenNeedsProc},
        WriteCase{"FullNonBlockingSocket",
                  "all_four",
                  {.sink = Sink::FullNonBlockingSocket},
                  four_lines,
                  exited(0),
                  0},
        WriteCase{.name = "SlowNonBlockingPipeLibraryText",
                  .fixture = "prints_much",
                  .options = {.sink = Sink::SlowNonBlockingPipe},
                  .out = much_text_and_four_lines,
                  .end = exited(0),
                  .error = 0,
                  .needs_proc = kReopenNeedsProc}),
    [](const auto &info) { return std::string(info.param.name); });

// Where failures are told, and in what words: the line on standard error
// goes out as the others do, the failure lines on standard output go the
// way of the result lines, after the library's text, text of the library's
// that the C library dropped is a failed write too, and the reason is the
// C library's untranslated text whatever locale the library set.
class FailureReporting : public WriteCases {};

TEST_P(FailureReporting, SaysWhatFailedWhereItBelongs) { Check(); }

INSTANTIATE_TEST_SUITE_P(
    Reports, FailureReporting,
    ::testing::Values(
        // The line on standard error goes the same way as the others.
        WriteCase{"FullNonBlockingStandardError",
                  "crash_third",
                  {.sink = Sink::DevFull, .err_sink = Sink::FullNonBlockingPipe},
                  nothing,
                  exited(1),
                  ENOSPC},
        // The failure lines go the same way as the result lines.
        WriteCase{
            "DevFullOpenFailureLine", "unresolved", {.sink = Sink::DevFull}, nothing, exited(1), ENOSPC},
        WriteCase{"DevFullMissingFunctionLine",
                  "missing_divide",
                  {.sink = Sink::DevFull},
                  nothing,
                  exited(1),
                  ENOSPC},
        // Text that the C library dropped for the library, when its signal
        // handler cut the writes short, is a failed write: the stream's
        // error flag alone tells of it, so the reason is EIO's.
        WriteCase{"LibraryTextInterrupted",
                  "prints_much_interrupted",
                  {.sink = Sink::FullPipe},
                  nothing,
                  exited(1),
                  EIO},
        // A socket cannot be opened anew as blocking: the C library gives
        // up on it when full, and its last flush says why.
        WriteCase{"LibraryTextOnAFullNonBlockingSocket",
                  "prints_much",
                  {.sink = Sink::FullNonBlockingSocket},
                  nothing,
                  exited(1),
                  EAGAIN},
        // The same at exit: the library ends the process in Add, before
        // the socket takes bytes again, and its text at exit is dropped.
        WriteCase{"TextAtExitOnAFullNonBlockingSocket",
                  "prints_at_exit",
                  {.sink = Sink::FullNonBlockingSocket, .env = {"FIXTURE_EXIT=0"}},
                  nothing,
                  exited(1),
                  EAGAIN},
        // cli's copy of standard output, closed, or replaced by a log of
        // the library's or by /dev/null, gets no line of cli's.
        WriteCase{.name = "CopyClosed",
                  .fixture = "closes_descriptors",
                  .out = add_line,
                  .end = exited(1),
                  .error = 0,
                  .reason = kCopyClosed},
        WriteCase{.name = "CopyReplacedByALog",
                  .fixture = "closes_descriptors",
                  .out = add_line,
                  .end = exited(1),
                  .error = 0,
                  .log = "",
                  .reason = kCopyReplaced},
        // On a pipe, a pipe of the library's is on the same device.
        WriteCase{.name = "CopyReplacedByAPipe",
                  .fixture = "pipe_over_copy",
                  .options = {.sink = Sink::Pipe},
                  .out = add_line,
                  .end = exited(1),
                  .error = 0,
                  .reason = kCopyReplaced},
        WriteCase{.name = "CopyReplacedByDevNull",
                  .fixture = "null_over_copy",
                  .out = add_line,
                  .end = exited(1),
                  .error = 0,
                  .reason = kCopyReplaced},
        // The same file opened anew over the copy, its offset at 0: cli's
        // next line would land over the first.
        WriteCase{.name = "CopyReopened",
                  .fixture = "reopens_copy",
                  .out = add_line,
                  .end = exited(1),
                  .error = 0,
                  .reason = kCopyMovedBack,
                  .needs_proc = kReopenedNeedsProc},
        // A pipe has no offset: nothing can land over anything.
        WriteCase{.name = "CopyReopenedOnAPipe",
                  .fixture = "reopens_copy",
                  .options = {.sink = Sink::Pipe},
                  .out = four_lines,
                  .end = exited(0),
                  .error = 0,
                  .needs_proc = kReopenedNeedsProc},
        // The error flag of a call silenced on /dev/full cannot be told
        // from lost text, unless the library clears it.
        WriteCase{"SilencedCallLeavesTheErrorFlag", "silences_a_call", {}, add_line, exited(1), EIO},
        WriteCase{"SilencedCallClearsTheErrorFlag",
                  "silences_a_call",
                  {.env = {"FIXTURE_CLEARERR=1"}},
                  four_lines,
                  exited(0),
                  0},
        // The library's text, printed before the failure, comes before its line.
        WriteCase{"LibraryTextBeforeMissingFunctionLine",
                  "prints_missing_divide",
                  {},
                  loaded_then_missing_function,
                  exited(1),
                  0},
        WriteCase{"DevFullLibraryTextBeforeMissingFunctionLine",
                  "prints_missing_divide",
                  {.sink = Sink::DevFull},
                  nothing,
                  exited(1),
                  ENOSPC},
        // The library's own text is translated: the catalog works.
        WriteCase{.name = "LibrarysLocaleTranslatesItsText",
                  .fixture = "sets_locale",
                  .out = translated_then_four_lines,
                  .end = exited(0),
                  .error = 0,
                  .translated = true},
        WriteCase{.name = "ReasonUntranslatedAfterLibrarysLocale",
                  .fixture = "sets_locale",
                  .options = {.sink = Sink::DevFull},
                  .out = nothing,
                  .end = exited(1),
                  .error = ENOSPC,
                  .translated = true}),
    [](const auto &info) { return std::string(info.param.name); });

// A library that ends the run before cli's last line, or keeps stdout's
// lock for good: no hang, and no status 0 for a run whose lines did not
// all get out; a status of the library's own that is not 0 to the parent
// stays.
class RunCutShort : public WriteCases {};

TEST_P(RunCutShort, IsNoSuccessAndNoHang) { Check(); }

std::string three_lines() {
  return std::string(
      test::kFourLines.substr(0, test::kFourLines.rfind('\n', test::kFourLines.size() - 2) + 1));
}
std::string text_at_exit_to_limit() { return text_at_exit().substr(0, kExitTextLimit); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCutShort,
    ::testing::Values(WriteCase{.name = "EndedInItsConstructor",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=constructor"}},
                                .out = nothing,
                                .end = exited(1),
                                .error = 0,
                                .reason = "the library ended the run while it was being opened"},
                      WriteCase{.name = "EndedInAdd",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=Add"}},
                                .out = nothing,
                                .end = exited(1),
                                .error = 0,
                                .reason = "the library ended the run in Add before its line"},
                      // exit(256): the parent sees the low byte, 0.
                      WriteCase{.name = "EndedInAddWithStatus256",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=Add", "FIXTURE_STATUS=256"}},
                                .out = nothing,
                                .end = exited(1),
                                .error = 0,
                                .reason = "the library ended the run in Add before its line"},
                      WriteCase{.name = "EndedInDivide",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=Divide"}},
                                .out = three_lines,
                                .end = exited(1),
                                .error = 0,
                                .reason = "the library ended the run in Divide before its line"},
                      WriteCase{.name = "EndedByAThread",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=thread"}},
                                .out = add_line,
                                .end = exited(1),
                                .error = 0,
                                .reason = "the library ended the run in Subtract before its line"},
                      WriteCase{.name = "EndedWithAStatusOfItsOwn",
                                .fixture = "ends_run",
                                .options = {.env = {"FIXTURE_END=Add", "FIXTURE_STATUS=3"}},
                                .out = nothing,
                                .end = exited(3),
                                .error = 0},
                      // Text lost at exit, with exit(256): status 1, and the library's
                      // own log, left in its buffer, still written.
                      WriteCase{.name = "TextLostAtExitWithStatus256",
                                .fixture = "prints_at_exit",
                                .options = {.env = {"FIXTURE_EXIT=256"}, .file_size_limit = kExitTextLimit},
                                .out = text_at_exit_to_limit,
                                .end = exited(1),
                                .error = EFBIG,
                                .log = "[log]\n"},
                      WriteCase{.name = "ThreadEndedOwningTheLock",
                                .fixture = "ends_owning_lock",
                                .out = three_lines,
                                .end = exited(1),
                                .error = 0,
                                .reason = kLockHeld}),
    [](const auto &info) { return std::string(info.param.name); });

// A root without /dev/null: a closed standard descriptor cannot be filled,
// so cli does not open the library, says what failed on a standard stream
// that is open, and ends with status 1.
struct Unreserved {
  const char *name;
  test::Options options;
  std::string (*out)();
  int status;
  std::string (*err)();
};

void PrintTo(const Unreserved &u, std::ostream *os) { *os << u.name; }

std::string cannot_open_dev_null() {
  return "无法打开 /dev/null: " + std::string(std::strerror(ENOENT)) + "\n";
}
std::string closed_output_line() { return std::string(kWriteFailed) + std::strerror(EBADF) + "\n"; }

class WithoutDevNull : public ::testing::TestWithParam<Unreserved> {};

TEST_P(WithoutDevNull, SaysWhatFailedOnAnOpenStream) {
  // The fixtures' helper runs cli in a mount namespace whose /dev is empty.
  const std::string helper = fixture_dir("without_dev_null");
  const std::string dir = fixture_dir("all_four");
  test::Options options = GetParam().options;
  options.args = test::command_for(build::kCli);
  const test::Outcome probe = test::run(helper, dir, {.args = options.args});
  if (WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 125) {
    GTEST_SKIP() << probe.err;
  }
  const test::Outcome o = test::run(helper, dir, options);
  EXPECT_EQ(o.out, GetParam().out());
  EXPECT_TRUE(ended_as(o, exited(GetParam().status), GetParam().err()));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, WithoutDevNull,
    ::testing::Values(
        Unreserved{"NoneClosed", {}, four_lines, 0, nothing},
        Unreserved{"StandardInputClosed", {.stdin_closed = true}, cannot_open_dev_null, 1, nothing},
        Unreserved{"StandardOutputClosed", {.sink = Sink::Closed}, nothing, 1, closed_output_line},
        Unreserved{"StandardErrorClosed", {.err_sink = Sink::Closed}, cannot_open_dev_null, 1, nothing},
        Unreserved{
            "OutputAndErrorClosed", {.sink = Sink::Closed, .err_sink = Sink::Closed}, nothing, 1, nothing}),
    [](const auto &info) { return std::string(info.param.name); });

// Every line leaves in one write, so that lines of jobs sharing a pipe
// never interleave inside one: the child's writes, counted by strace, to
// its copy of standard output (the descriptor its fcntl F_DUPFD_CLOEXEC of
// 1 gives), to descriptor 1, left to the library, and to standard error.
struct Writes {
  const char *name;
  const char *fixture;
  Sink sink;
  int to_stdout;  // writes of cli's lines
  int to_stderr;  // writes to descriptor 2
};

void PrintTo(const Writes &w, std::ostream *os) { *os << w.name; }

class OneWritePerLine : public Scratch, public ::testing::WithParamInterface<Writes> {};

TEST_P(OneWritePerLine, CountsTheChildsWrites) {
  if (!build::kEmulator.empty()) {
    GTEST_SKIP() << "strace would trace the emulator's system calls, not cli's";
  }
  if (!build::kStrace.starts_with('/')) {
    GTEST_FAIL() << "strace is not installed (see the Build-Depends of debian/control)";
  }
  const Writes &w = GetParam();
  const std::string trace = dir_ + "/trace";
  const test::Outcome o = test::run(std::string(build::kStrace), fixture_dir(w.fixture),
                                    {.args = {"-qq", "-e", "trace=write,writev,fcntl", "-e", "signal=none",
                                              "-o", trace, "--", std::string(build::kCli)},
                                     .sink = w.sink,
                                     // LeakSanitizer, in a sanitized build, cannot work under
                                     // ptrace and would say so on standard error.
                                     .env = {"ASAN_OPTIONS=detect_leaks=0"}});
  ASSERT_TRUE(WIFEXITED(o.status)) << o.err;
  std::map<int, int> counts;
  int copy = -1;
  std::istringstream lines(contents(trace));
  const std::regex call(R"(^writev?\(([0-9]+),)");
  const std::regex dup(R"(^fcntl\(1, F_DUPFD_CLOEXEC, [0-9]+\) += ([0-9]+))");
  for (std::string line; std::getline(lines, line);) {
    if (std::smatch m; std::regex_search(line, m, call)) {
      ++counts[std::stoi(m[1])];
    } else if (std::regex_search(line, m, dup)) {
      copy = std::stoi(m[1]);
    }
  }
  ASSERT_GT(copy, 2) << "cli took no copy of standard output";
  EXPECT_EQ(counts[copy], w.to_stdout);
  EXPECT_EQ(counts[STDOUT_FILENO], 0);
  EXPECT_EQ(counts[STDERR_FILENO], w.to_stderr);
}

INSTANTIATE_TEST_SUITE_P(Lines, OneWritePerLine,
                         ::testing::Values(Writes{"FourResults", "all_four", Sink::Pipe, 4, 0},
                                           Writes{"OpenFailure", "long_reference", Sink::Pipe, 1, 0},
                                           Writes{"MissingFunction", "missing_divide", Sink::Pipe, 1, 0},
                                           Writes{"NullFunction", "null_divide", Sink::Pipe, 1, 0},
                                           Writes{"WriteFailure", "all_four", Sink::DevFull, 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
