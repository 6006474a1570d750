// Area speed with 10,000 sprites, in one run:
//   lookup: area::find_sprite of every sprite's name, in a shuffled order,
//     against std::unordered_map<std::string, int>::find of the same names
//     (target at most 2)
//   update: area::update of 10,000 idle sprites (no mover, renderable or
//     soundable) against a plain loop over the same sprites and bodies doing
//     the same event-filter countdown, sway halving and prev_p bookkeeping
//     (target at most 2)
// Each is measured in paired runs; the ratio is ours over the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "area.h"
#include "paired_ratio.h"
#include "sprite.h"

namespace {

constexpr int sprite_count = 10000;
constexpr double frame_dt = 1.0 / 60;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// An area of idle sprites with names like the game's ("crab_17").
struct populated_area {
  area a;
  std::vector<std::string> names;
  populated_area() {
    a.init(nullptr, "bench", {{49, 49}});
    for (int i = 0; i < sprite_count; ++i) {
      names.push_back("crab_" + std::to_string(i));
      ref<sprite> s = sprite::create(&a, names.back(), {{i % 49 + 0.5, i / 49 % 49 + 0.5, 0}});
      s->set_event_filter_counter(i % 7);
      s->particle->sway_f = {{1, 1, 1}};
      a.add_sprite(s);
    }
  }
  ~populated_area() {
    for (const ref<sprite>& s : a.sprites) s->parent = nullptr;
  }
};

void BM_Lookup(benchmark::State& state) {
  populated_area pa;
  std::unordered_map<std::string, int> floor;
  for (int i = 0; i < sprite_count; ++i) floor.emplace(pa.names[i], i);
  std::vector<std::string> order = pa.names;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  double ours = 0, plain = 0;
  for (auto _ : state) {
    const double t0 = now();
    long found = 0;
    for (const std::string& n : order) found += pa.a.find_sprite(n) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    const double t1 = now();
    long hits = 0;
    for (const std::string& n : order) hits += floor.find(n)->second + 1;
    benchmark::DoNotOptimize(hits);
    const double t2 = now();
    ours += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["lookup_ratio"] = ours / plain;
  state.counters["find_sprite_ns"] = ours / state.iterations() / sprite_count * 1e9;
  state.counters["unordered_map_ns"] = plain / state.iterations() / sprite_count * 1e9;
}

// What sprite::update does for a sprite without components.
void plain_step(sprite& s, double dt) {
  s.event_filter_counter -= dt;
  if (s.event_filter_counter < 0) {
    s.event_filter_counter = 0;
    s.event_filter_flag = false;
  } else {
    s.event_filter_flag = s.event_filter_counter > 0;
  }
  particle& body = *s.particle;
  const vecco<double, 3> kept_p = body.p;
  const double kept_face_angle = body.face_angle;
  s.sway_timer -= dt;
  while (s.sway_timer <= 0) {
    for (int i = 0; i < 3; ++i) body.sway_f[i] *= 0.5;
    s.sway_timer += 0.1;
  }
  body.prev_p = kept_p;
  body.prev_face_angle = kept_face_angle;
}

void BM_Update(benchmark::State& state) {
  populated_area ours_area, floor_area;
  double ours = 0, plain = 0;
  for (auto _ : state) {
    const double t0 = now();
    ours_area.a.update(nullptr, frame_dt);
    const double t1 = now();
    for (const ref<sprite>& s : floor_area.a.sprites) plain_step(*s, frame_dt);
    benchmark::ClobberMemory();
    const double t2 = now();
    ours += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["update_ratio"] = ours / plain;
}

BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond)->Apply(paired);
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("lookup_ratio", "area::find_sprite / std::unordered_map find", "at most 2");
  reporter.print("update_ratio", "area::update of idle sprites / plain loop", "at most 2");
  benchmark::Shutdown();
  return reporter.exit_code();
}
