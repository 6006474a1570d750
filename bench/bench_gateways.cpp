// Gateway extraction, in one run:
//   pool: area::extract_gateways of a 49 x 49 area with random walls and
//     100, 200 or 400 places, on one thread per hardware thread against the
//     same extraction on one thread; both must give the same edges. The
//     ratio is the pool's time over one thread's (target at most 1/2).
//   twelve names: the extraction of a 14 x 7 area whose pairs see twelve
//     barrier names (six doors each opening one cell, six on the walls that
//     no path needs, two vaults no subset opens), on one thread, against the
//     same area without its barriers; a report of what the subsets cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <lua.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "area.h"
#include "blocksurf.h"
#include "gateway_graph.h"
#include "paired_ratio.h"
#include "place.h"
#include "terrain.h"
#include "text_area.h"

namespace {

using position = vecco<double, 3>;

void add_place(area& a, const std::string& name, const position& tile) {
  ref<place> p(new place);
  p->init(name);
  p->tiles = {tile};
  a.add_place(p);
}

// A tenth of the tiles walled, at random but the same every run, and the
// places on open tiles.
ref<area> make_walled_area(int places) {
  std::mt19937 random(7);
  std::vector<std::string> rows(49, std::string(49, '.'));
  for (std::string& row : rows)
    for (char& c : row)
      if (random() % 10 == 0) c = '#';
  ref<area> a = make_text_area("walled", rows);
  for (int k = 0; k < places;) {
    const int x = static_cast<int>(random() % 48), y = static_cast<int>(random() % 48);
    if (rows[y][x] == '#') continue;
    add_place(*a, "place_" + std::to_string(k++), {{x + 0.5, y + 0.5, 0}});
  }
  return a;
}

// The graph file the extraction's nodes and edges make.
std::string extracted(const area& a, unsigned threads) {
  std::vector<ref<gateway::node>> nodes;
  std::vector<gateway::edge> edges;
  a.extract_gateways(nodes, edges, threads);
  gateway::map graph;
  graph.merge_area(a.name, nodes, edges);
  std::ostringstream out(std::ios::binary);
  graph.save(out);
  return out.str();
}

// The log writes a line for every merged path to standard output; both
// sides write the same lines, kept off the report.
class quiet_log {
 public:
  quiet_log() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    ::close(null);
  }
  ~quiet_log() {
    std::fflush(stdout);
    dup2(saved_, 1);
    ::close(saved_);
  }
  quiet_log(const quiet_log&) = delete;
  quiet_log& operator=(const quiet_log&) = delete;

 private:
  int saved_;
};

void BM_ExtractionPool(benchmark::State& state) {
  const ref<area> a = make_walled_area(static_cast<int>(state.range(0)));
  const unsigned pool = std::max(1u, std::thread::hardware_concurrency());
  quiet_log quiet;
  double pooled = 0, single = 0;
  std::string by_pool, by_one;
  for (auto _ : state)
    time_stretch(
        1, [&] { by_pool = extracted(*a, pool); }, [&] { by_one = extracted(*a, 1); }, pooled, single);
  if (by_pool != by_one) state.SkipWithError("the pool and one thread made other edges");
  state.counters["pool_ratio"] = pooled / single;
  state.counters["one_thread_s"] = single / state.iterations();
  state.counters["pool_s"] = pooled / state.iterations();
  state.counters["threads"] = pool;
}

ref<area> make_cells(bool barriers) {
  ref<area> a = make_text_area("cells", {"##############", "#............#", "#.#.#.#.#.#.##", "#.#.#.#.#.#.##",
                                    "##############", "#####.###.####", "##############"});
  if (barriers)
    for (int k = 0; k < 6; ++k)
      for (int level = 0; level < 3; ++level) {
        a->blocksurf->inc_barrier(1 + 2 * k, 2, level, "bench_door", "door" + std::to_string(k + 1));
        a->blocksurf->inc_barrier(2 + 2 * k, 0, level, "bench_wall", "wall" + std::to_string(k + 1));
      }
  add_place(*a, "hall", {{6, 1, 0}});
  add_place(*a, "c1", {{1, 3, 0}});
  add_place(*a, "c3", {{5, 3, 0}});
  add_place(*a, "vault", {{9, 5, 0}});
  add_place(*a, "c6", {{11, 3, 0}});
  return a;
}

void BM_TwelveNames(benchmark::State& state) {
  const ref<area> named = make_cells(true), bare = make_cells(false);
  quiet_log quiet;
  double with = 0, without = 0;
  for (auto _ : state)
    time_stretch(
        1, [&] { benchmark::DoNotOptimize(extracted(*named, 1)); },
        [&] { benchmark::DoNotOptimize(extracted(*bare, 1)); }, with, without);
  state.counters["twelve_names_ratio"] = with / without;
  state.counters["twelve_names_ms"] = with / state.iterations() * 1e3;
}

BENCHMARK(BM_ExtractionPool)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->Apply(counted);
BENCHMARK(BM_TwelveNames)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("pool_ratio", "area::extract_gateways on the pool / on one thread", "at most 0.5");
  reporter.print("one_thread_s", "one thread's extraction, seconds", "");
  reporter.print("pool_s", "the pool's extraction, seconds", "");
  reporter.print("twelve_names_ratio", "extraction with twelve barrier names / without barriers", "");
  reporter.print("twelve_names_ms", "extraction with twelve barrier names, ms", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
