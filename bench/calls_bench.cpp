// Per-call time of the greeting library's functions, called as a linked C
// caller calls them, and of Greeting against a plain C snprintf greeting
// (named by --plain=<library>) in the same run. Prints the time ratios for
// reading only: a busy machine moves them, so the gate is the instruction
// ratio that instructions.cpp checks.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "greeting.h"

namespace {

using GreetingFn = const char *(*)(const char *);

// The plain C greeting, found in its library by main before the runs.
GreetingFn plain = nullptr;

void greet(benchmark::State &state, bool ours, std::size_t length) {
  const GreetingFn greeting = ours ? &Greeting : plain;
  const std::string name(length, 'n');
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
    benchmark::DoNotOptimize(greeting(name.c_str()));
  }
}

BENCHMARK_CAPTURE(greet, ours_5, true, 5);
BENCHMARK_CAPTURE(greet, plain_5, false, 5);
BENCHMARK_CAPTURE(greet, ours_300, true, 300);
BENCHMARK_CAPTURE(greet, plain_300, false, 300);

void BM_Add(benchmark::State &state) {
  std::int32_t a = 10;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
    benchmark::DoNotOptimize(a = Add(a, 5));
  }
}
BENCHMARK(BM_Add);

// Keeps the fastest repetition's time per iteration, by benchmark name, as
// it prints the runs: the clock of a shared machine changes speed between
// repetitions, and the fastest of each is the fairest pair to divide.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        const auto [at, added] = nanoseconds.try_emplace(run.benchmark_name(), run.GetAdjustedRealTime());
        at->second = std::min(at->second, run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

constexpr std::size_t kLengths[] = {5, 300};

std::string name_of(const char *which, std::size_t length) {
  return std::string("greet/") + which + "_" + std::to_string(length);
}

}  // namespace

int main(int argc, char **argv) {
  // Our own flag first; the rest are Google Benchmark's.
  std::string plain_path;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--plain=")) {
      plain_path = arg.substr(8);
    } else {
      args.push_back(argv[i]);
    }
  }
  void *const plain_lib = ::dlopen(plain_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plain_lib == nullptr) {
    static_cast<void>(std::fprintf(stderr, "calls_bench: --plain=<library>: %s\n", ::dlerror()));
    return 2;
  }
  plain = reinterpret_cast<GreetingFn>(::dlsym(plain_lib, "Greeting"));
  if (plain == nullptr) {
    static_cast<void>(std::fprintf(stderr, "calls_bench: no Greeting in %s\n", plain_path.c_str()));
    return 2;
  }

  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 2;
  }
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  std::printf("\n%-40s %7s\n", "time ratio (not checked)", "value");
  for (const std::size_t length : kLengths) {
    const double ratio =
        recorder.nanoseconds[name_of("ours", length)] / recorder.nanoseconds[name_of("plain", length)];
    const std::string what = "Greeting / plain C, " + std::to_string(length) + "-byte name";
    std::printf("%-40s %7.3f\n", what.c_str(), ratio);
  }
  return 0;
}
