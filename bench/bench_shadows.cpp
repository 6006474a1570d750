// One frame of the demo's vale with the sun's shadows against the same frame
// with shadows off, in one run, in the game's 1280 x 720 window:
//   (a) with shadows: the depth pass from the sun, its copy into the 256 x 256
//       shadow map, and the lit passes with the map's comparison on the
//       second texture unit
//   (b) the floor: the same frame with no shadow pass and no second unit
// Each frame ends with a one-pixel read, which waits for the drawing.
// Where the difference goes, each paired against (b) as well:
//   (c) the frame (b) after a depth pass that draws nothing: the pass's
//       fixed part (its clear, its copy and the wait for the copy)
//   (d) the frame (b) after the whole depth pass: all of the pass, without
//       the comparison on the lit fragments
// and, paired against (a):
//   (e) the frame (a) with the depth clear over the whole window, as the
//       depth pass once cleared it
// Before timing, the shadowed frame must hold lit and shadowed pixels, (c)
// and (d) must draw the picture (b) draws and (e) the picture (a) draws.
// Prints a/b (target at most 1.3), c/b, d/b and e/a, measured in paired runs.
//
// Measured with Mesa's llvmpipe on 15 threads (36 paired runs on a quiet
// machine): a/b 1.47, c/b 1.14, d/b 1.16, e/a 1.025; on a machine busy with
// other builds a/b ranged from 1.24 to 1.68 by session. So of the 0.47,
// about 0.3 is the comparison with the map, a second texture fetched on
// every lit fragment; 0.14 the pass's fixed part, the copy and the driver
// finishing the pass before it; 0.02 drawing the house and the sprites
// again from the sun. The clear over the whole window cost another 0.04
// before it kept to the map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "paired_ratio.h"
#include "util/shadowmap.h"
#include "vale_scene.h"

namespace {

constexpr int frames_per_stretch = 10;

struct scene : vale_scene {
  void wait_for_frame() {
    unsigned char rgb[4];
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    benchmark::DoNotOptimize(rgb[0]);
  }
  void shadowed() {
    shadows_enabled_flag = true;
    mode->render();
    wait_for_frame();
  }
  void unshadowed() {
    shadows_enabled_flag = false;
    mode->render();
    wait_for_frame();
  }
  void after_empty_depth_pass() {
    shadows_enabled_flag = true;
    cur_world->shadowmap->begin_depth_pass(mode->render_state);
    cur_world->shadowmap->end_depth_pass();
    unshadowed();
  }
  void after_depth_pass() {
    shadows_enabled_flag = true;
    cur_world->render(&mode->render_state, 10);
    // The area hands its pass back in the shadowed state, which the lit
    // passes would end.
    cur_world->shadowmap->end_shadowed();
    mode->render_state.disable_second_unit();
    unshadowed();
  }
  void shadowed_after_whole_clear() {
    glClear(GL_DEPTH_BUFFER_BIT);
    shadowed();
  }
  std::vector<unsigned char> picture(void (scene::*frame)()) {
    (this->*frame)();
    return read_frame(width, height);
  }
};

// The pixels of the shadowed frame that a shadow darkens to 75 % of the
// unshadowed frame's, and those it leaves as they were (black excepted).
void count_shadows(const std::vector<unsigned char>& shadowed, const std::vector<unsigned char>& plain, int& dark,
                   int& lit) {
  dark = lit = 0;
  for (size_t i = 0; i < plain.size(); i += 3) {
    bool same = true, darkened = true;
    for (size_t c = i; c < i + 3; ++c) {
      same = same && shadowed[c] == plain[c];
      darkened = darkened && std::abs(shadowed[c] - 0.75 * plain[c]) <= 2;
    }
    lit += same && plain[i] + plain[i + 1] + plain[i + 2] > 0;
    dark += !same && darkened;
  }
}

void check_scene() {
  scene& s = the_scene<scene>();
  const std::vector<unsigned char> plain = s.picture(&scene::unshadowed);
  const std::vector<unsigned char> shadowed = s.picture(&scene::shadowed);
  int dark = 0, lit = 0;
  count_shadows(shadowed, plain, dark, lit);
  const int pixels = scene::width * scene::height;
  std::printf("shadowed frame: %d pixels lit, %d in shadow\n", lit, dark);
  std::fflush(stdout);
  // The camera looks down on the ground, which takes the shadows.
  if (lit < pixels / 2 || dark < pixels / 100)
    refuse("the shadowed frame needs most of its pixels lit and a hundredth of them in shadow");
  if (s.picture(&scene::after_empty_depth_pass) != plain || s.picture(&scene::after_depth_pass) != plain)
    refuse("a depth pass changed the unshadowed frame");
  if (s.picture(&scene::shadowed_after_whole_clear) != shadowed) refuse("a whole depth clear changed the shadowed frame");
}

void BM_ab_paired(benchmark::State& state) {
  time_paired(state, frames_per_stretch, &scene::shadowed, &scene::unshadowed);
}
void BM_cb_paired(benchmark::State& state) {
  time_paired(state, frames_per_stretch, &scene::after_empty_depth_pass, &scene::unshadowed, "c_over_b");
}
void BM_db_paired(benchmark::State& state) {
  time_paired(state, frames_per_stretch, &scene::after_depth_pass, &scene::unshadowed, "d_over_b");
}
void BM_ea_paired(benchmark::State& state) {
  time_paired(state, frames_per_stretch, &scene::shadowed_after_whole_clear, &scene::shadowed, "e_over_a");
}

BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);
BENCHMARK(BM_cb_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);
BENCHMARK(BM_db_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);
BENCHMARK(BM_ea_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  check_scene();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "vale frame with shadows / the same frame without the shadow pass (a/b)", "at most 1.3");
  reporter.print("c_over_b", "the same frame after an empty depth pass / without (c/b)", "");
  reporter.print("d_over_b", "the same frame after the whole depth pass / without (d/b)", "");
  reporter.print("e_over_a", "vale frame with shadows, its depth clear over the whole window / as it is (e/a)", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
