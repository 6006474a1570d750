// One frame of the vale with the sun's shadows against the same frame with
// shadows off, in one run. Both draw the explore mode's passes over the
// vale (hills, a block grid house, 120 cube sprites) in a 256 x 256 window:
//   (a) with shadows: the depth pass from the sun, its copy into the 256 x 256
//       shadow map, and the lit passes with the map's comparison on the
//       second texture unit
//   (b) the floor: the same frame with no shadow pass and no second unit
// Each frame ends with a one-pixel read, which waits for the drawing. Also
// timed alone: the shadow pass by itself, and the shadowed frame with the
// mip chain the map once rebuilt on every copy.
// Prints a/b (target at most 1.15), measured in paired runs.
#include <benchmark/benchmark.h>

#include "game_rn.h"
#include "paired_ratio.h"
#include "util/shadowmap.h"
#include "vale_scene.h"

namespace {

constexpr int side = 256;
constexpr int frames_per_stretch = 10;

struct scene : vale_scene {
  scene() : vale_scene(side, side) {
    cur_world->shadowmap = ref<shadowmap>(new shadowmap);
    cur_world->shadowmap->init(side, side);
    cur_world->shadowmap->set_light_direction(0.48, 0.36, 0.8);
  }

  void frame(bool shadows) {
    shadows_enabled_flag = shadows;
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mode->render();
    unsigned char rgb[4];
    glReadPixels(side / 2, side / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    benchmark::DoNotOptimize(rgb[0]);
  }
  void shadowed() { frame(true); }
  void unshadowed() { frame(false); }
  // The shadow pass alone: the depth pass from the sun and its copy.
  void depth_pass() {
    shadows_enabled_flag = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cur_world->render(&mode->render_state, 10);
    unsigned char rgb[4];
    glReadPixels(side / 2, side / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    benchmark::DoNotOptimize(rgb[0]);
  }
  // The map rebuilding a mip chain on every copy, as it once did.
  void chained(bool on) {
    glBindTexture(GL_TEXTURE_2D, cur_world->shadowmap->depth_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, on ? GL_TRUE : GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
};

void BM_a_with_shadows(benchmark::State& state) { time_each(state, &scene::shadowed); }

void BM_b_without_shadow_pass(benchmark::State& state) { time_each(state, &scene::unshadowed); }

// Where the difference goes: the shadow pass alone, and the whole frame
// with the mip chain the map once rebuilt on every copy.
void BM_c_shadow_pass_alone(benchmark::State& state) { time_each(state, &scene::depth_pass); }

void BM_d_with_shadows_and_a_mip_chain(benchmark::State& state) {
  scene& s = the_scene<scene>();
  s.chained(true);
  for (auto _ : state) s.shadowed();
  s.chained(false);
}

// Paired: the two sides alternate every 10 frames.
void BM_ab_paired(benchmark::State& state) {
  time_paired(state, frames_per_stretch, &scene::shadowed, &scene::unshadowed);
}

BENCHMARK(BM_a_with_shadows)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_b_without_shadow_pass)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_c_shadow_pass_alone)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_d_with_shadows_and_a_mip_chain)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  game::init_RN();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "vale frame with shadows / the same frame without the shadow pass (a/b)", "at most 1.15");
  benchmark::Shutdown();
  return reporter.exit_code();
}
