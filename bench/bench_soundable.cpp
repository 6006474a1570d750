// Soundable speed with sound effects off, in one run: 200 soundables (a
// mix of once, repeat, step and sway) updated for a frame, each play
// attenuated and then refused a voice by the mixer without a word, against
// a plain loop over plain records doing the same counter updates, sway
// steps and attenuation (target at most 2). Measured in paired runs; the
// ratio is ours over the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "aurex_mixer.h"
#include "game_rn.h"
#include "paired_ratio.h"
#include "soundable.h"
#include "soundable_group.h"
#include "soundable_step.h"
#include "sstate.h"
#include "swaysim.h"
#include "terrain.h"
#include "util/rngen.h"
#include "world.h"

namespace {

constexpr int soundable_count = 200;
constexpr double frame_dt = 1.0 / 60;

// Seconds on the steady clock, which is never set back, so differences between two calls can't be
// negative.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The order fixes the kind numbers that plain_update() switches on: 0 once, 1 repeat, 2 sway (its
// default case), 3 step. The delay of 1e9 seconds keeps the first kind counting down without ever
// playing.
const char* const kinds[] = {
    "return {type = 'once', sound_name = 'gong', pre_delay = 1e9}",
    "return {type = 'repeat', sound_name = 'drip', delay = 0.1, delay_swing = 0.5, rate_swing = 0.2}",
    "return {type = 'sway', sound_name = 'leaf', variation = 3}",
    "return {type = 'step', delay = 0.3}",
};
constexpr int kind_count = sizeof kinds / sizeof kinds[0];

// 200 soundables built by the factory from script tables, each with a body.
struct soundables {
  std::vector<ref<soundable>> list;
  std::vector<ref<particle>> bodies;
  explicit soundables(lua_State* L) {
    for (int i = 0; i < soundable_count; ++i) {
      // Each chunk leaves its table on top of the Lua stack for the factory to read. The pop after
      // it keeps the stack level over the 200 rounds.
      luaL_dostring(L, kinds[i % kind_count]);
      list.push_back(generate_soundable(L));
      lua_pop(L, 1);
      bodies.emplace_back(new particle);
      // The integer division lays the bodies out in 10 rows of 20, at cell centres: number 47
      // stands at (7.5, 2.5). The distances to the listener thus vary.
      bodies.back()->p = {{i % 20 + 0.5, i / 20 + 0.5, 0}};
      bodies.back()->sway_f = {{i % 7 * 10.0, 5, 0}};
      list.back()->set_particle(bodies.back());
    }
  }
};

// The current area under the soundables: one terrain whose steps have two layers.
struct meadow {
  ref<area> a;
  explicit meadow(lua_State* L) {
    cur_world = new world;
    a = ref<area>(new area);
    a->init(L, "bench", {{49, 49}});
    luaL_dostring(L, "return {step_sample = 'grass'}");
    a->add_terrain(terrain::create(a.get(), "meadow", 49, 49, L));
    lua_pop(L, 1);
    a->refresh_terrasurfs();
    cur_world->areas.push_back(a);
    cur_world->cur_area = a;
    // Two layers under the name that the terrain gives as its step_sample. The step case of
    // plain_update() loops twice to match, so a layer added here needs one there.
    soundable_step::add_profile_layer("grass", "grass", 1, 0.1, 1, 0.2);
    soundable_step::add_profile_layer("grass", "grit", 1.2, 0.2, 0.6, 0.3);
  }
  ~meadow() {
    // Clears the global along with the world, so that no later code finds a dangling pointer.
    delete cur_world;
    cur_world = nullptr;
  }
};

// The floor: the same schedules as plain records, the sway kind with the
// same sway point, every play attenuated as a soundable does.
struct plain_sound {
  int kind;
  double counter, delay, delay_swing, rate_swing;
  bool sounding;
  swaysim sway;
  rngen random;
  // Borrowed: floor_bodies in BM_Update holds the reference that keeps the particle alive.
  particle* body;
};

// Spreads value evenly by half the swing each way: 0.1 with swing 0.5 gives 0.075 to 0.125. A
// swing of 0 returns the value unchanged but still costs a random draw.
double plain_swing(rngen& r, double value, double swing) { return value + value * swing * (r.uniform() - 0.5); }

// Volume falls by a factor of e for each 10 units of distance in three dimensions. Pan moves by dx
// / 100, held to 0.5 either way: dx = 20 turns 0.5 into 0.7.
void plain_attenuate(const particle& body, const sstate& listener, double& volume, double& pan) {
  const double dx = body.p[0] - listener.x, dy = body.p[1] - listener.y, dz = body.p[2] - listener.z;
  volume = volume / std::exp(0.1 * std::sqrt(dx * dx + dy * dy + dz * dz));
  pan = pan + std::fmax(-0.5, std::fmin(0.5, dx / 100));
}

// Returns the sum of what a play would have used, or 0 when nothing plays. The caller adds it up,
// so the compiler can't drop the work.
double plain_update(plain_sound& s, const sstate& listener, double dt) {
  double volume = 1, pan = 0.5;
  switch (s.kind) {
    case 0:
      if (s.counter > 0) s.counter -= dt;
      return 0;
    case 1:
      s.counter -= dt;
      if (s.counter >= 0) return 0;
      {
        const double rate = plain_swing(s.random, 1, s.rate_swing);
        volume = plain_swing(s.random, 1, 0);
        plain_attenuate(*s.body, listener, volume, pan);
        // The new delay replaces the counter, so the time overshot is lost. The step kind below
        // adds its delay instead, and so keeps its average pace.
        s.counter = plain_swing(s.random, s.delay, s.delay_swing);
        return rate + volume + pan;
      }
    case 3: {
      s.counter -= dt;
      if (s.counter > 0) return 0;
      // A counter of 0 plays on the first frame: it falls to -0.0167 and becomes 0.2833, not 0.3.
      s.counter += s.delay;
      double sum = 0;
      for (int layer = 0; layer < 2; ++layer) {
        volume = plain_swing(s.random, 1, 0.2);
        const double rate = plain_swing(s.random, 1, 0.1);
        pan = 0.5;
        plain_attenuate(*s.body, listener, volume, pan);
        sum += rate + volume + pan;
      }
      return sum;
    }
    default: {
      const double old_speed = s.sway.velocity[0];
      s.sway.update(s.body, dt);
      // A negative product means that the x velocity changed sign in this step. A sway plays at
      // such a turn, or at once if it was not sounding.
      if (!(old_speed * s.sway.velocity[0] < 0) && s.sounding) return 0;
      const double a = s.sway.acceleration.length() / 100;
      // Accelerations of 2.5 or less count as rest and clear the flag, so the next stronger one
      // plays without waiting for a turn. Written with a negation, the test treats NaN as rest
      // too.
      if (!(a > 0.025)) {
        s.sounding = false;
        return 0;
      }
      volume = a > 1 ? 1 : a;
      const double rate = 1 + 0.1 * s.random.uniform() + s.random.int_below(3);
      plain_attenuate(*s.body, listener, volume, pan);
      s.sounding = true;
      return rate + volume + pan;
    }
  }
}

void BM_Update(benchmark::State& state) {
  if (!game::RN) game::init_RN();
  lua_State* L = luaL_newstate();
  aurex_mixer silent;  // never initialised: sound effects off
  mixer_instance = &silent;
  soundable_group::registry_init();
  soundable_group::registry_add("sway", 4, 0.0f);
  meadow ground(L);
  soundables ours_list(L);
  std::vector<plain_sound> floor(soundable_count);
  std::vector<ref<particle>> floor_bodies;
  for (int i = 0; i < soundable_count; ++i) {
    plain_sound& s = floor[static_cast<size_t>(i)];
    s.kind = i % kind_count;
    // The once kind gets the same endless countdown as its script table, and steps are due at
    // once. The sway kind never reads its counter.
    s.counter = s.kind == 0 ? 1e9 : (s.kind == 3 ? 0 : 0.05);
    s.delay = s.kind == 3 ? 0.3 : 0.1;
    s.delay_swing = 0.5;
    s.rate_swing = 0.2;
    s.sounding = false;
    s.sway.setup(1, 1, 1, 100, 0.9, 0.1, 0, 100, 0.5);
    s.random.seed(static_cast<uint64_t>(i + 1));
    // A copy, so that the two sides start from equal bodies but never move each other's.
    floor_bodies.emplace_back(new particle(*ours_list.bodies[static_cast<size_t>(i)]));
    s.body = floor_bodies.back().get();
  }
  sstate listener;
  double ours = 0, plain = 0, sink = 0;
  for (auto _ : state) {
    const double t0 = now();
    for (const ref<soundable>& s : ours_list.list) s->update(&listener, frame_dt);
    // Makes the compiler finish the stores of our updates before the clock is read, so they aren't
    // counted to the floor.
    benchmark::ClobberMemory();
    const double t1 = now();
    for (plain_sound& s : floor) sink += plain_update(s, listener, frame_dt);
    benchmark::DoNotOptimize(sink);
    const double t2 = now();
    ours += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["update_ratio"] = ours / plain;
  // Mean time of one pass over all soundables: 0.002 s in 100 iterations gives 20 microseconds.
  state.counters["ours_us"] = ours / static_cast<double>(state.iterations()) * 1e6;
  soundable_group::registry_close();
  // The mixer is a local of this function, so the global must let go of it before the return.
  mixer_instance = nullptr;
  lua_close(L);
}

BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("update_ratio", "200 soundables, sound off / plain records", "at most 2");
  benchmark::Shutdown();
  return reporter.exit_code();
}
