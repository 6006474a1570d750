// 10,000 bodies each driven by a line mover for 600 frames, against a plain
// loop over the same particle records doing the same arithmetic inline:
// with the ground check (one ground lookup per step, on a 49 x 49 area of
// hills) and without it ("disable_altitude") on both sides. Prints the
// median of the paired ratios at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <lua.hpp>
#include <vector>

#include "area.h"
#include "mover.h"
#include "paired_ratio.h"
#include "particle.h"
#include "terrain.h"
#include "util/periodic.h"
#include "util/rngen.h"

namespace {

constexpr int bodies = 10000;
// 600 frames; 60 in a quick run.
int frames() { return quick_run::active() ? 60 : 600; }
constexpr double dt = 1 / 60.0;

struct line_record {
  double x, y, z, speed, alpha;
};

// The bodies start at the middle; targets 10 to 20 away in every direction
// keep them walking over the hills for the whole run.
constexpr double start = 24.5;

std::vector<line_record> make_lines() {
  rngen r;
  r.seed(5);
  std::vector<line_record> lines(bodies);
  for (line_record& l : lines) {
    const double angle = r.uniform() * 2 * M_PI, distance = 10 + 10 * r.uniform();
    l = {start + distance * std::cos(angle), start + distance * std::sin(angle), -r.uniform(), 1 + r.uniform(), 0.1};
  }
  return lines;
}

std::vector<particle> make_bodies() {
  std::vector<particle> ps(bodies);
  for (particle& b : ps) b.p = {{start, start, 0}};
  return ps;
}

// Hills between 2.5 above and 0.5 below level ground, with walls too steep
// to walk into.
ref<area> make_area() {
  lua_State* L = luaL_newstate();
  ref<area> a(new area);
  a->init(L, "hills", {{49, 49}});
  lua_newtable(L);
  a->add_terrain(terrain::create(a.get(), "ground", 49, 49, L));
  lua_pop(L, 1);
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 49; ++x) a->set_altitude("ground", x, y, -1 + 1.5 * std::sin(x * 0.7) * std::cos(y * 0.5));
  a->ctx = nullptr;
  lua_close(L);
  return a;
}

std::vector<ref<mover>> make_movers(const std::vector<line_record>& lines, area* owner, bool disable_altitude) {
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
    lua_pushboolean(L, disable_altitude);
    lua_setfield(L, -2, "disable_altitude");
    movers.push_back(generate_mover(owner, L));
    lua_pop(L, 1);
  }
  lua_close(L);
  return movers;
}

void run_movers(const std::vector<ref<mover>>& movers, std::vector<particle>& ps) {
  for (int f = 0, n = frames(); f < n; ++f)
    for (int i = 0; i < bodies; ++i) movers[i]->update(&ps[i], dt);
}

// The line's step written out: desired velocity, blend, turn, the ground
// at the step's end (when there is an area), move.
void run_floor(const std::vector<line_record>& lines, std::vector<particle>& ps, const area* ground) {
  for (int f = 0, n = frames(); f < n; ++f)
    for (int i = 0; i < bodies; ++i) {
      const line_record& l = lines[i];
      particle& b = ps[i];
      double e[3] = {l.x - b.p[0], l.y - b.p[1], l.z - b.p[2]};
      const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      const double reach = l.speed * dt;
      if (length > reach)
        for (double& c : e) c = c * reach / length;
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
      if (ground) {
        const vecco<double, 3> end{{b.p[0] + s[0], b.p[1] + s[1], b.p[2] + s[2]}};
        double z = 0;
        ground->ground_altitude(end, z);
        if (end[2] - z > 2.0) continue;
      }
      for (int k = 0; k < 3; ++k) b.p[k] += s[k];
    }
}

// Argument 1: with the ground check; 0: "disable_altitude" on both sides.
void BM_LineMovers(benchmark::State& state) {
  const ref<area> hills = make_area();
  const std::vector<line_record> lines = make_lines();
  const std::vector<ref<mover>> movers = make_movers(lines, hills.get(), state.range(0) == 0);
  for (auto _ : state) {
    std::vector<particle> ps = make_bodies();
    run_movers(movers, ps);
    benchmark::DoNotOptimize(ps.data());
  }
}

void BM_PlainLoop(benchmark::State& state) {
  const ref<area> hills = make_area();
  const std::vector<line_record> lines = make_lines();
  for (auto _ : state) {
    std::vector<particle> ps = make_bodies();
    run_floor(lines, ps, state.range(0) ? hills.get() : nullptr);
    benchmark::DoNotOptimize(ps.data());
  }
}

// Paired: each side in turn on fresh bodies, each timed.
void BM_Paired(benchmark::State& state) {
  const ref<area> hills = make_area();
  const bool with_ground = state.range(0) != 0;
  const std::vector<line_record> lines = make_lines();
  double ours = 0, floor = 0;
  for (auto _ : state) {
    // Fresh movers: the lines' own vertical speeds start equal on both sides.
    const std::vector<ref<mover>> movers = make_movers(lines, hills.get(), !with_ground);
    std::vector<particle> a = make_bodies(), b = make_bodies();
    auto t0 = std::chrono::steady_clock::now();
    run_movers(movers, a);
    benchmark::DoNotOptimize(a.data());
    auto t1 = std::chrono::steady_clock::now();
    run_floor(lines, b, with_ground ? hills.get() : nullptr);
    benchmark::DoNotOptimize(b.data());
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
    for (int i = 0; i < bodies; i += 997)
      if (a[i].p[0] != b[i].p[0] || a[i].p[1] != b[i].p[1]) state.SkipWithError("the two sides moved differently");
  }
  state.counters["movers_over_plain_loop"] = ours / floor;
}

BENCHMARK(BM_LineMovers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_Paired)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("movers_over_plain_loop", "10,000 line movers / plain loop, 600 frames", "at most 2");
  benchmark::Shutdown();
  return reporter.exit_code();
}
