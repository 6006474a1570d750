// 10,000 bodies each driven by a line mover for 600 frames, against a plain
// loop over the same particle records doing the same arithmetic inline.
// Both sides skip the ground check ("disable_altitude"). Prints the median
// of the paired ratios at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <lua.hpp>
#include <vector>

#include "mover.h"
#include "paired_ratio.h"
#include "particle.h"
#include "util/periodic.h"
#include "util/rngen.h"

namespace {

constexpr int bodies = 10000;
constexpr int frames = 600;
constexpr double dt = 1 / 60.0;

struct line_record {
  double x, y, z, speed, alpha;
};

// Targets 20 to 40 away in every direction, so no body settles.
std::vector<line_record> make_lines() {
  rngen r;
  r.seed(5);
  std::vector<line_record> lines(bodies);
  for (line_record& l : lines) {
    const double angle = r.uniform() * 2 * M_PI, distance = 20 + 20 * r.uniform();
    l = {distance * std::cos(angle), distance * std::sin(angle), -r.uniform(), 1 + r.uniform(), 0.1};
  }
  return lines;
}

std::vector<ref<mover>> make_movers(const std::vector<line_record>& lines) {
  lua_State* L = luaL_newstate();
  std::vector<ref<mover>> movers;
  for (const line_record& l : lines) {
    lua_newtable(L);
    lua_pushstring(L, "line");
    lua_setfield(L, -2, "type");
    lua_pushnumber(L, l.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, l.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, l.z);
    lua_setfield(L, -2, "z");
    lua_pushnumber(L, l.speed);
    lua_setfield(L, -2, "speed");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "disable_altitude");
    movers.push_back(generate_mover(nullptr, L));
    lua_pop(L, 1);
  }
  lua_close(L);
  return movers;
}

void run_movers(const std::vector<ref<mover>>& movers, std::vector<particle>& ps) {
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < bodies; ++i) movers[i]->update(&ps[i], dt);
}

// The line's step written out: desired velocity, blend, turn, move.
void run_floor(const std::vector<line_record>& lines, std::vector<particle>& ps) {
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < bodies; ++i) {
      const line_record& l = lines[i];
      particle& b = ps[i];
      double e[3] = {l.x - b.p[0], l.y - b.p[1], l.z - b.p[2]};
      const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      const double reach = l.speed * dt;
      if (length > reach)
        for (double& c : e) c *= reach / length;
      const double w = static_cast<float>(1 - std::pow(1 - l.alpha, 40 * dt));
      double s[3];
      for (int k = 0; k < 3; ++k) {
        b.v[k] = (1 - w) * b.v[k] + w * (e[k] / dt);
        s[k] = b.v[k] * dt;
      }
      if (s[0] != 0 || s[1] != 0 || s[2] != 0) {
        double h = std::atan2(s[1], s[0]);
        if (std::isnan(h)) h = 0;
        if (std::isnan(b.face_angle)) b.face_angle = 0;
        const double k = 8 * dt;
        if (wrapped_distance(b.face_angle, h, 2 * M_PI) < k)
          b.face_angle = h;
        else
          b.face_angle = wrapped_lerp(b.face_angle, h, k, 2 * M_PI);
      }
      for (int k = 0; k < 3; ++k) b.p[k] += s[k];
    }
}

void BM_LineMovers(benchmark::State& state) {
  const std::vector<line_record> lines = make_lines();
  const std::vector<ref<mover>> movers = make_movers(lines);
  for (auto _ : state) {
    std::vector<particle> ps(bodies);
    run_movers(movers, ps);
    benchmark::DoNotOptimize(ps.data());
  }
}

void BM_PlainLoop(benchmark::State& state) {
  const std::vector<line_record> lines = make_lines();
  for (auto _ : state) {
    std::vector<particle> ps(bodies);
    run_floor(lines, ps);
    benchmark::DoNotOptimize(ps.data());
  }
}

// Paired: each side in turn on fresh bodies, each timed.
void BM_Paired(benchmark::State& state) {
  const std::vector<line_record> lines = make_lines();
  double ours = 0, floor = 0;
  for (auto _ : state) {
    // The movers keep no state between frames that matters here, but fresh
    // ones keep both sides' starting points equal.
    const std::vector<ref<mover>> movers = make_movers(lines);
    std::vector<particle> a(bodies), b(bodies);
    auto t0 = std::chrono::steady_clock::now();
    run_movers(movers, a);
    benchmark::DoNotOptimize(a.data());
    auto t1 = std::chrono::steady_clock::now();
    run_floor(lines, b);
    benchmark::DoNotOptimize(b.data());
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
    if (a[17].p[0] != b[17].p[0]) state.SkipWithError("the two sides moved differently");
  }
  state.counters["movers_over_plain_loop"] = ours / floor;
}

BENCHMARK(BM_LineMovers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("movers_over_plain_loop", "10,000 line movers / plain loop, 600 frames", "at most 2");
  benchmark::Shutdown();
  return 0;
}
