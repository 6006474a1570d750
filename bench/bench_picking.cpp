// Picking a sprite by colour id in the demo's vale, in the game's 1280 x 720
// window, in one run:
//   (a) play_explore::pick_sprite_color under the mouse at the middle of the
//       window, where the player stands
//   (b) the floor: the same deferred swap and clear, then the same camera
//       loaded as a matrix and one display list called directly, holding the
//       drawing of the area's pick pass from this camera, recorded once; one
//       glReadPixels of one pixel
// Both read one pixel back, which waits for the drawing. Before timing, both
// must draw the same pick picture, holding sprites, and find the same sprite.
// Prints a/b (target at most 1.3), measured in paired runs.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paired_ratio.h"
#include "screen.h"
#include "vale_scene.h"

namespace {

constexpr int picks_per_stretch = 20;

struct scene : vale_scene {
  int picked = 0;
  int floor_id = 0;
  GLuint pick_list = 0;

  scene() {
    // The area's pick pass as the world draws it, camera aside.
    mode->pick_sprite_color();
    rstate& rs = mode->render_state;
    rs.pass = 12;
    pick_list = glGenLists(1);
    glNewList(pick_list, GL_COMPILE);
    cur_world->cur_area->render(&rs, 12);
    glEndList();
  }

  void ours() {
    swap_pending = true;
    picked += mode->pick_sprite_color() ? 1 : 0;
  }

  void floor() {
    swap_pending = true;
    swap_window_deferred();
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(mode->render_state.modelview);
    glCallList(pick_list);
    glPopMatrix();
    glEnable(GL_DITHER);
    glEnable(GL_LIGHTING);
    unsigned char rgb[4];
    // The pixel under the mouse, as the path reads it.
    glReadPixels(width / 2, height - 1 - height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    floor_id = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    picked += floor_id != 0;
  }
};

void check_scene() {
  scene& s = the_scene<scene>();
  const ref<sprite> found = s.mode->pick_sprite_color();
  const std::vector<unsigned char> ours = read_frame(scene::width, scene::height);
  s.floor();
  const std::vector<unsigned char> floor = read_frame(scene::width, scene::height);
  if (floor != ours) refuse("the floor's pick picture is not the path's");
  const std::vector<ref<sprite>>& sprites = cur_world->cur_area->sprites;
  int sprite_pixels = 0;
  for (size_t i = 0; i < ours.size(); i += 3) {
    const int id = ours[i] | ours[i + 1] << 8 | ours[i + 2] << 16;
    sprite_pixels += id >= 400 && id < 400 + static_cast<int>(sprites.size());
  }
  std::printf("pick frame: %d sprite pixels; under the mouse: %s\n", sprite_pixels,
              found ? found->name.c_str() : "nothing");
  std::fflush(stdout);
  if (sprite_pixels == 0) refuse("the pick frame holds no sprite");
  if (!found || s.floor_id != 400 + static_cast<int>(std::find(sprites.begin(), sprites.end(), found) - sprites.begin()))
    refuse("the path and the floor find different sprites under the mouse");
}

void BM_a_pick_sprite(benchmark::State& state) { time_each(state, &scene::ours); }

void BM_b_floor(benchmark::State& state) { time_each(state, &scene::floor); }

// Paired: the two sides alternate every 20 picks.
void BM_ab_paired(benchmark::State& state) { time_paired(state, picks_per_stretch, &scene::ours, &scene::floor); }

BENCHMARK(BM_a_pick_sprite)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_b_floor)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  check_scene();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "pick sprite by colour id / swap, clear, the pick pass's own drawing as one display list and one-pixel read (a/b)",
                 "at most 1.3");
  benchmark::Shutdown();
  return reporter.exit_code();
}
