// The random stream against the standard library's Mersenne Twister turning
// each word into a double the same way (word / (2^32 - 1)).
#include <benchmark/benchmark.h>

#include <random>

#include "util/rngen.h"

namespace {

constexpr int draws = 1 << 20;

void BM_RngenUniform(benchmark::State& state) {
  rngen stream;
  stream.seed(1);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < draws; ++i) sum += stream.uniform();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * draws);
}

void BM_Mt19937Uniform(benchmark::State& state) {
  std::mt19937 engine(1);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < draws; ++i) sum += engine() / 4294967295.0;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * draws);
}

BENCHMARK(BM_RngenUniform);
BENCHMARK(BM_Mt19937Uniform);

}  // namespace

BENCHMARK_MAIN();
