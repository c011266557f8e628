// Start-up cost of cli against plain C programs that do the same job, and
// of loading the greeting library against a plain C library: user-space
// instructions of whole runs, the median of several. Then the instructions
// of one Greeting call, ours against the plain C one, from two runs of a
// calling loop. Counted by perf where the machine has counters, by
// callgrind where it has not. Every measured program starts with the same
// small environment, since the C library's start-up work grows with it.
// Prints tables and the ratios, and exits 1 if one misses its limit.
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/spawn.h"

namespace {

constexpr int kRuns = 7;

// The limits; bench/README.md says what each one pays for.
constexpr double kFullPathLimit = 1.08;     // cli / plain C baseline, four calls made
constexpr double kOpenFailureLimit = 1.12;  // cli / plain C baseline, no library
constexpr double kOpenOnlyLimit = 1.19;     // cli / the program that only opens
constexpr double kExportsLimit = 2.0;       // velk-plugin-check / readelf --dyn-syms, 80,000 exports
constexpr double kLargeUnitLimit = 1.5;     // velk-plugin-check, with / without a large unrelated unit
constexpr double kGoLimit = 21.0;           // velk-plugin-check on the Go example / readelf --dyn-syms
constexpr double kManyFilesLimit = 0.07;    // velk-plugin-check, 100 files in one run / 100 runs of one
constexpr int kManyFiles = 100;
// The checker's cases cost seconds each under callgrind, and its counts
// barely move from run to run.
constexpr int kCheckerRuns = 3;

enum class Counter { Perf, Callgrind };

// Runs argv (argv[0] looked up on PATH) with only a fixed environment and
// LD_LIBRARY_PATH set to library_path, unless that is empty, and standard
// input and output on /dev/null. Gives what it wrote to standard error;
// nothing when it could not be started or did not exit.
std::string stderr_of(const std::vector<std::string> &argv, const std::string &library_path) {
  spawn::Child child;
  child.argv = argv;
  child.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  if (!library_path.empty()) {
    child.env.push_back("LD_LIBRARY_PATH=" + library_path);
  }
  child.search = true;
  try {
    const spawn::Fd null(::open("/dev/null", O_RDWR | O_CLOEXEC), "/dev/null");
    child.stdin_fd = null.get();
    child.stdout_fd = null.get();
    const spawn::Started started = spawn::start(child);
    return WIFEXITED(spawn::wait_for(started.pid)) ? spawn::read_from_start(started.err.get()) : "";
  } catch (const std::runtime_error &) {
    return "";
  }
}

// The count in a counter's report: the number that opens the line holding
// marker (perf's CSV), or the one right after marker (callgrind).
std::optional<long long> count_in(const std::string &report, std::string_view marker, bool opens_line) {
  const auto at = report.find(marker);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  std::size_t start = at + marker.size();
  if (opens_line) {
    const auto newline = report.rfind('\n', at);
    start = newline == std::string::npos ? 0 : newline + 1;
  }
  const char *const first = report.c_str() + start;
  char *last = nullptr;
  const long long n = std::strtoll(first, &last, 10);
  return last != first ? std::optional<long long>(n) : std::nullopt;
}

// A run the counter has not seen end after this long is a cost grown out
// of bounds (a check quadratic in the exports takes most of an hour under
// callgrind): no count, and the bench fails at once instead of hanging.
constexpr const char *kCheckerRunAtMost = "300";

std::optional<long long> count_once(Counter counter, const std::vector<std::string> &program,
                                    const std::string &library_path, bool bounded = false) {
  std::vector<std::string> argv =
      counter == Counter::Perf
          ? std::vector<std::string>{"perf", "stat", "-x,", "-e", "instructions:u", "--"}
          : std::vector<std::string>{"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--"};
  if (bounded) {
    argv.insert(argv.begin(), {"timeout", kCheckerRunAtMost});
  }
  argv.insert(argv.end(), program.begin(), program.end());
  const std::string err = stderr_of(argv, library_path);
  return counter == Counter::Perf ? count_in(err, ",instructions:u", true)
                                  : count_in(err, "Collected : ", false);
}

long long median(Counter counter, const std::vector<std::string> &program, const std::string &library_path,
                 int runs = kRuns, bool bounded = false) {
  std::vector<long long> counts;
  for (int i = 0; i < runs; ++i) {
    const auto n = count_once(counter, program, library_path, bounded);
    if (!n) {
      static_cast<void>(std::fprintf(stderr, "instructions: no count for %s%s\n", program.front().c_str(),
                                     bounded ? " (or it ran longer than its bound)" : ""));
      std::exit(2);
    }
    counts.push_back(*n);
  }
  std::sort(counts.begin(), counts.end());
  return counts[counts.size() / 2];
}

struct Ratio {
  std::string what;
  double value;
  double limit;
};

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string, std::less<>> path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    if (!arg.starts_with("--") || eq == std::string_view::npos) {
      static_cast<void>(std::fprintf(stderr, "instructions: expected --name=path, got %s\n", argv[i]));
      return 2;
    }
    path[std::string(arg.substr(2, eq - 2))] = std::string(arg.substr(eq + 1));
  }
  for (const char *key : {"cli", "baseline", "open-only", "load-only", "greeting", "plain", "fixture-dir",
                          "default-dir", "empty-dir", "greeting-loop"}) {
    if (!path.contains(key)) {
      static_cast<void>(std::fprintf(stderr, "instructions: --%s=... is missing\n", key));
      return 2;
    }
  }

  const Counter counter =
      count_once(Counter::Perf, {"true"}, "").has_value() ? Counter::Perf : Counter::Callgrind;
  std::printf("user-space instructions per whole run, median of %d, counted by %s\n\n", kRuns,
              counter == Counter::Perf ? "perf stat -e instructions:u" : "valgrind --tool=callgrind");
  std::printf("%-34s %-22s %12s\n", "case", "program", "instructions");

  std::vector<Ratio> ratios;
  const auto row = [&](const char *what, const char *program, const std::vector<std::string> &args,
                       const std::string &library_path) {
    const long long n = median(counter, args, library_path);
    std::printf("%-34s %-22s %12lld\n", what, program, n);
    return static_cast<double>(n);
  };

  const struct {
    const char *what;
    const char *dir;
  } paths[] = {{"full path, four-function library", "fixture-dir"},
               {"full path, default libvelk.so", "default-dir"},
               {"open failure (no library)", "empty-dir"}};
  for (const auto &p : paths) {
    const std::string &dir = path[p.dir];
    const double cli = row(p.what, "cli", {path["cli"]}, dir);
    const double baseline = row("", "plain C baseline", {path["baseline"]}, dir);
    const double open_only = row("", "open only", {path["open-only"]}, dir);
    const bool failure = std::string_view(p.dir) == "empty-dir";
    ratios.push_back({std::string("cli / baseline, ") + p.what, cli / baseline,
                      failure ? kOpenFailureLimit : kFullPathLimit});
    ratios.push_back({std::string("cli / open only, ") + p.what, cli / open_only, kOpenOnlyLimit});
  }
  for (const char *mode : {"now", "lazy"}) {
    const std::string what = std::string("load greeting, RTLD_") + (mode[0] == 'n' ? "NOW" : "LAZY");
    const double ours = row(what.c_str(), "libgreeting", {path["load-only"], path["greeting"], mode}, "");
    const double plain = row("", "plain C library", {path["load-only"], path["plain"], mode}, "");
    ratios.push_back({"greeting / plain C, " + what, ours / plain, 1.01});
  }

  // The checker against readelf on the same file, and against itself on
  // the same plugin without the large unit: its cost must grow with the
  // four entry points, not with the file. Counted for the checker's own
  // process; the helper that opens the plugin is another.
  if (path.contains("check")) {
    for (const char *key : {"exports-plugin", "small-unit-plugin", "large-unit-plugin", "many-dir"}) {
      if (!path.contains(key)) {
        static_cast<void>(std::fprintf(stderr, "instructions: --%s=... is missing\n", key));
        return 2;
      }
    }
    const auto checker_row = [&](const char *what, const char *program,
                                 const std::vector<std::string> &args) {
      const long long n = median(counter, args, "", kCheckerRuns, true);
      std::printf("%-34s %-22s %12lld\n", what, program, n);
      return static_cast<double>(n);
    };
    const double check =
        checker_row("80,000 exports", "velk-plugin-check", {path["check"], path["exports-plugin"]});
    const double readelf =
        checker_row("", "readelf -W --dyn-syms", {"readelf", "-W", "--dyn-syms", path["exports-plugin"]});
    ratios.push_back({"velk-plugin-check / readelf, 80,000 exports", check / readelf, kExportsLimit});
    const double large = checker_row("large unrelated unit (clang)", "velk-plugin-check",
                                     {path["check"], path["large-unit-plugin"]});
    const double small = checker_row("", "without it", {path["check"], path["small-unit-plugin"]});
    ratios.push_back({"velk-plugin-check, large unit / without it", large / small, kLargeUnitLimit});
    // A run of many files pays the start-up once, and each file no more
    // than alone: a cost that grows with the files checked before (a list
    // searched for each, a report rewritten) misses the limit.
    std::vector<std::string> many = {path["check"]};
    for (int i = 1; i <= kManyFiles; ++i) {
      many.push_back(path["many-dir"] + "/" + std::to_string(i) + "/libvelk.so");
    }
    const double all = checker_row("100 plugins in one run", "velk-plugin-check", many);
    const double one = checker_row("", "one of them", {path["check"], many[1]});
    ratios.push_back({"velk-plugin-check, 100 files / 100 x one", all / (kManyFiles * one), kManyFilesLimit});
    if (path.contains("go-plugin")) {
      const double go = checker_row("Go example", "velk-plugin-check", {path["check"], path["go-plugin"]});
      const double go_readelf =
          checker_row("", "readelf -W --dyn-syms", {"readelf", "-W", "--dyn-syms", path["go-plugin"]});
      ratios.push_back({"velk-plugin-check / readelf, Go example", go / go_readelf, kGoLimit});
    } else {
      std::printf("%-34s %-22s %12s\n", "Go example", "(no go here)", "-");
    }
  }

  // Per call: the difference between a loop of kCalls calls and none.
  constexpr long kCalls = 20000;
  std::printf("\nuser-space instructions per Greeting call, (%ld calls - none) / %ld\n\n", kCalls, kCalls);
  std::printf("%-34s %-22s %12s\n", "name", "library", "per call");
  const struct {
    const char *length;
    double limit;
  } names[] = {{"5", 0.15}, {"300", 0.06}};
  for (const auto &name : names) {
    const char *const length = name.length;
    const std::string what = std::string(length) + "-byte name";
    double per_call[2] = {};
    int i = 0;
    for (const char *lib : {"greeting", "plain"}) {
      const std::vector<std::string> loop = {path["greeting-loop"], path[lib], length};
      auto with = loop;
      with.push_back(std::to_string(kCalls));
      auto without = loop;
      without.emplace_back("0");
      per_call[i] = static_cast<double>(median(counter, with, "") - median(counter, without, "")) / kCalls;
      std::printf("%-34s %-22s %12.1f\n", i == 0 ? what.c_str() : "",
                  i == 0 ? "libgreeting" : "plain C snprintf", per_call[i]);
      ++i;
    }
    std::printf("%-34s %-22s %12.3f\n", "", "ratio", per_call[0] / per_call[1]);
    ratios.push_back({"Greeting / plain C, per call, " + what, per_call[0] / per_call[1], name.limit});
  }

  std::printf("\n%-58s %7s %7s\n", "ratio", "value", "limit");
  bool all_met = true;
  for (const Ratio &r : ratios) {
    const bool met = r.value <= r.limit;
    all_met = all_met && met;
    std::printf("%-58s %7.3f %7.2f  %s\n", r.what.c_str(), r.value, r.limit, met ? "met" : "MISSED");
  }
  return all_met ? 0 : 1;
}
