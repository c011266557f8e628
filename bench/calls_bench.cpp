// Per-call cost of the greeting library's functions, called as a linked
// C caller calls them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "greeting.h"

namespace {

void BM_Greeting(benchmark::State &state) {
  const std::string name(static_cast<std::size_t>(state.range(0)), 'n');
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
    benchmark::DoNotOptimize(Greeting(name.c_str()));
  }
}
BENCHMARK(BM_Greeting)->Arg(5)->Arg(64)->Arg(300);

void BM_Add(benchmark::State &state) {
  std::int32_t a = 10;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
    benchmark::DoNotOptimize(a = Add(a, 5));
  }
}
BENCHMARK(BM_Add);

}  // namespace

BENCHMARK_MAIN();
