// The random stream against the standard library's Mersenne Twister turning
// each word into a double the same way (word / (2^32 - 1)). Prints the ratio
// at the end, measured in paired runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "paired_ratio.h"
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

// Paired: a block of draws from each in turn, each block timed.
void BM_Paired(benchmark::State& state) {
  rngen stream;
  stream.seed(1);
  std::mt19937 engine(1);
  double ours = 0, standard = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double sum = 0;
    for (int i = 0; i < draws; ++i) sum += stream.uniform();
    benchmark::DoNotOptimize(sum);
    auto t1 = std::chrono::steady_clock::now();
    sum = 0;
    for (int i = 0; i < draws; ++i) sum += engine() / 4294967295.0;
    benchmark::DoNotOptimize(sum);
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    standard += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["rngen_over_mt19937"] = ours / standard;
}

BENCHMARK(BM_RngenUniform)->Apply(unpaired);
BENCHMARK(BM_Mt19937Uniform)->Apply(unpaired);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("rngen_over_mt19937", "rngen / std::mt19937", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
