// Gateway extraction, in one run:
//   pool: area::extract_gateways of a 49 x 49 area with random walls and
//     100, 200 or 400 places, on one thread per hardware thread against the
//     same extraction on one thread; both must give the same edges. The
//     ratio is the pool's time over one thread's (target at most 1/2).
//   twelve names: the extraction of a 14 x 7 area whose pairs see twelve
//     barrier names (six doors each opening one cell, six on the walls that
//     no path needs, two vaults no subset opens), on one thread, against the
//     same area without its barriers; a report of what the subsets cost.
//   closets: the extraction of a 59 x 6 corridor past 24 closets behind
//     barriers of their own, whose one pair opens only through six doors in
//     a row, against the plain order on the same pair: every subset from the
//     fewest names to the most, searched in turn, none skipped. Both find the
//     same first subset; the ratio is what the skipping saves (target at most
//     1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <lua.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "area.h"
#include "blocksurf.h"
#include "gateway_graph.h"
#include "paired_ratio.h"
#include "place.h"
#include "quiet_stdout.h"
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

void BM_ExtractionPool(benchmark::State& state) {
  const ref<area> a = make_walled_area(static_cast<int>(state.range(0)));
  const unsigned pool = std::max(1u, std::thread::hardware_concurrency());
  // The log writes a line for every merged path; both sides write the same lines.
  quiet_stdout quiet;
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
  quiet_stdout quiet;
  double with = 0, without = 0;
  for (auto _ : state)
    time_stretch(
        1, [&] { benchmark::DoNotOptimize(extracted(*named, 1)); },
        [&] { benchmark::DoNotOptimize(extracted(*bare, 1)); }, with, without);
  state.counters["twelve_names_ratio"] = with / without;
  state.counters["twelve_names_ms"] = with / state.iterations() * 1e3;
}

ref<area> make_closets() {
  std::vector<std::string> rows(6, std::string(59, '#'));
  for (int x = 1; x <= 56; ++x) rows[1][x] = '.';
  for (int k = 0; k < 24; ++k) rows[2][2 + 2 * k] = rows[3][2 + 2 * k] = '.';
  ref<area> a = make_text_area("closets", rows);
  for (int level = 0; level < 3; ++level) {
    for (int k = 0; k < 24; ++k)
      a->blocksurf->inc_barrier(2 + 2 * k, 2, level, "bench_closet", (k < 9 ? "z0" : "z") + std::to_string(k + 1));
    for (int k = 0; k < 6; ++k) a->blocksurf->inc_barrier(50 + k, 1, level, "bench_door", "a" + std::to_string(k + 1));
  }
  add_place(*a, "start", {{1, 1, 0}});
  add_place(*a, "goal", {{56, 1, 0}});
  return a;
}

// The first subset, by size and then in set order, whose search gives a
// path; the combinations of each size stepped in place, every one searched.
std::set<std::string> plain_first_subset(const area& a, const position& from, const position& to) {
  std::set<std::string> barrier_names;
  a.blocksurf->get_barrier_sets(barrier_names);
  const std::vector<std::string> names(barrier_names.begin(), barrier_names.end());
  const size_t n = names.size();
  std::vector<position> path;
  for (size_t k = 0; k <= n; ++k) {
    std::vector<size_t> pick(k);
    std::set<std::string> allowed;
    for (size_t i = 0; i < k; ++i) allowed.insert(names[pick[i] = i]);
    for (;;) {
      a.find_path(from, to, path, 0, allowed);
      if (!path.empty()) return allowed;
      size_t i = k;
      while (i > 0 && pick[i - 1] == n - k + i - 1) --i;
      if (i == 0) break;
      for (size_t j = i - 1; j < k; ++j) allowed.erase(names[pick[j]]);
      ++pick[i - 1];
      for (size_t j = i; j < k; ++j) pick[j] = pick[j - 1] + 1;
      for (size_t j = i - 1; j < k; ++j) allowed.insert(names[pick[j]]);
    }
  }
  return {};
}

void BM_Closets(benchmark::State& state) {
  const ref<area> a = make_closets();
  quiet_stdout quiet;
  double extraction = 0, plain = 0;
  std::vector<ref<gateway::node>> nodes;
  std::vector<gateway::edge> edges;
  std::set<std::string> first;
  for (auto _ : state)
    time_stretch(
        1, [&] { a->extract_gateways(nodes, edges, 1); },
        [&] { first = plain_first_subset(*a, a->places[0]->get_center(), a->places[1]->get_center()); }, extraction,
        plain);
  if (edges.size() != 1 || edges[0].barriers != first || first.size() != 6)
    state.SkipWithError("the extraction and the plain order found other subsets");
  state.counters["closets_ratio"] = extraction / plain;
  state.counters["closets_s"] = extraction / state.iterations();
  state.counters["closets_plain_s"] = plain / state.iterations();
}

BENCHMARK(BM_ExtractionPool)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->Apply(counted);
BENCHMARK(BM_TwelveNames)->Unit(benchmark::kMillisecond)->Apply(paired);
BENCHMARK(BM_Closets)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->Apply(counted);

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
  reporter.print("closets_ratio", "extraction past 24 closets and six doors / the plain order", "at most 1");
  reporter.print("closets_s", "extraction past 24 closets and six doors, seconds", "");
  reporter.print("closets_plain_s", "the plain order past 24 closets and six doors, seconds", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
