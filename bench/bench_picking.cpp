// Picking a sprite by colour id on a 1280 x 720 frame, in one run:
//   (a) play_explore::pick_sprite with the colour method, over an area of
//       120 cube sprites, a block grid house and a terrain of low hills
//   (b) the floor: the same deferred swap and clear, then the same camera
//       loaded as a matrix and plain display lists called directly: the
//       house's sections in its pick colour, and for each sprite its pick
//       colour, its place and a list of the same cube (the sections and
//       sprites the pick pass's culling keeps, found once); one glReadPixels
//       of one pixel
// Both read one pixel back, which waits for the drawing. Prints a/b (target
// at most 1.3), measured in paired runs.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "bench_gl_window.h"
#include "blockgrid.h"
#include "game.h"
#include "game_rn.h"
#include "lui/ui_table.h"
#include "paired_ratio.h"
#include "play.h"
#include "play_explore.h"
#include "renderable.h"
#include "screen.h"
#include "script_api.h"
#include "terrain.h"
#include "util/fastnoise.h"
#include "util/log.h"
#include "vale_scene.h"
#include "world.h"

namespace {

constexpr int picks_per_stretch = 20;

struct scene : vale_scene {
  int picked = 0;
  GLuint cube_list = 0;
  int floor_id = 0;
  std::vector<GLuint> section_lists;
  struct shown_sprite {
    int name;
    vecco<double, 3> place;
  };
  std::vector<shown_sprite> shown;

  scene() : vale_scene(1280, 720) {
    // The floor's cube: the sprites' 0.5 radius box, as triangles.
    cube_list = glGenLists(1);
    glNewList(cube_list, GL_COMPILE);
    const double r = 0.5;
    const int faces[6][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
                                {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
                                {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
                                {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
                                {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}};
    glBegin(GL_TRIANGLES);
    for (const auto& f : faces)
      for (int k : {0, 1, 2, 0, 2, 3}) glVertex3d(f[k][0] * r, f[k][1] * r, f[k][2] * r);
    glEnd();
    glEndList();

    // What the pick pass draws from this camera: the sections and sprites
    // its culling keeps, found once.
    const rstate& rs = mode->render_state;
    auto inside = [&](const vecco<double, 3>& c, double radius) {
      for (const double* plane : rs.planes)
        if (plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] <= -radius) return false;
      return true;
    };
    for (const ref<blockgrid::block_section>& section : vale->blockgrids[0]->drawn_sections)
      if (section->plain_list->list != -1 && inside(section->centre, section->radius))
        section_lists.push_back(static_cast<GLuint>(section->plain_list->list));
    for (size_t i = 0; i < vale->sprites.size(); ++i)
      if (inside(vale->sprites[i]->particle->p, vale->sprites[i]->radius))
        shown.push_back({400 + static_cast<int>(i), vale->sprites[i]->particle->p});

    // Both sides must find the same sprite under the mouse.
    floor();
    ref<sprite> found = mode->pick_sprite_color();
    int path_id = 0;
    for (size_t i = 0; i < vale->sprites.size(); ++i)
      if (found && vale->sprites[i].get() == found.get()) path_id = 400 + static_cast<int>(i);
    // Under a pixel of the house or the ground the path finds no sprite.
    if (found ? floor_id != path_id : floor_id >= 400)
      std::fprintf(stderr, "the floor reads pick colour %d, the path finds another sprite\n", floor_id);
  }

  static void pick_colour(int name) {
    glColor4ub(static_cast<GLubyte>(name & 255), static_cast<GLubyte>(name >> 8 & 255),
               static_cast<GLubyte>(name >> 16 & 255), 255);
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
    pick_colour(200);
    for (GLuint list : section_lists) glCallList(list);
    for (const shown_sprite& sprite : shown) {
      const vecco<double, 3>& p = sprite.place;
      pick_colour(sprite.name);
      glPushMatrix();
      glTranslated(p[0], p[1], p[2]);
      glCallList(cube_list);
      glPopMatrix();
    }
    glPopMatrix();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_DITHER);
    glEnable(GL_LIGHTING);
    unsigned char rgb[4];
    // The pixel under the mouse, as the path reads it.
    glReadPixels(width / 2, height - 1 - height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    floor_id = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    picked += floor_id != 0;
  }
};

void BM_a_pick_sprite(benchmark::State& state) { time_each(state, &scene::ours); }

void BM_b_floor(benchmark::State& state) { time_each(state, &scene::floor); }

// Paired: the two sides alternate every 20 picks.
void BM_ab_paired(benchmark::State& state) { time_paired(state, picks_per_stretch, &scene::ours, &scene::floor); }

BENCHMARK(BM_a_pick_sprite)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_b_floor)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  game::init_RN();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "pick sprite by colour id / swap, clear, the same pick colours by plain display lists and one-pixel read (a/b)",
                 "at most 1.3");
  benchmark::Shutdown();
  return reporter.exit_code();
}
