// Picking a sprite by colour id on a 1280 x 720 frame, in one run:
//   (a) play_explore::pick_sprite with the colour method, over an area of
//       120 cube sprites, a block grid house and a terrain of low hills
//   (b) the floor: the same deferred swap, the same clear, the world's whole
//       pick pass drawn with the same camera, and one glReadPixels of one
//       pixel
// Both read one pixel back, which waits for the drawing. Prints a/b (target
// at most 1.3), measured in paired runs.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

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
#include "world.h"

namespace {

constexpr int width = 1280, height = 720;
constexpr int sprites = 120;
constexpr int picks_per_stretch = 20;

struct scene {
  bench_gl_window window{width, height};
  lua_State* L = luaL_newstate();
  ref<area> vale;
  play_explore* mode = nullptr;
  int picked = 0;

  scene() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, static_cast<double>(width) / height, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    screen_window = window.window;
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    luaL_dostring(L, "explore = {init = function() end, view_altitude = 14, view_center_x = 24, view_center_y = 24}");
    cur_world = new world;
    vale = ref<area>(new area);
    vale->init(L, "vale", {{49, 49}});
    cur_world->open_area(vale);
    cur_world->set_cur_area("vale");
    // The ground: low hills over the whole area; the pick pass takes its
    // terrains as well, each drawing what it draws there.
    luaL_dostring(L, "return {filter_bump_flag = true, min_altitude = -2, max_altitude = 1}");
    ref<terrain> hills = terrain::create(vale.get(), "hills", 49, 49, L);
    lua_pop(L, 1);
    fastnoise shape;
    shape.init(7);
    for (int row = 0; row < 49; ++row)
      for (int col = 0; col < 49; ++col) hills->set_altitude(col, row, shape.get({{col * 0.2, row * 0.2, 0}}) - 0.3);
    vale->add_terrain(hills);
    vale->refresh_terrasurfs();
    // A house of 12 x 10 cells, four levels: floor, walls round rooms, roof.
    luaL_dostring(L,
                  "return {air = {walkthrough_flag = true}, floor = {floor_flag = true}, wall = {},"
                  " roof = {floor_flag = true}}");
    ref<blockgrid> house = blockgrid::create("house", 49, 49, L);
    lua_pop(L, 1);
    const int air = house->find_type("air"), ground = house->find_type("floor"), wall = house->find_type("wall"),
              roof = house->find_type("roof");
    for (int row = 18; row < 28; ++row)
      for (int col = 18; col < 30; ++col) {
        const bool is_wall = col % 4 == 2 || row % 4 == 2;
        blockgrid::stack& st = house->stack_at(col, row);
        for (int level = 0; level < 4; ++level) {
          st.emplace_back();
          house->init_block(st.back(), level == 0 ? ground : level == 3 ? roof : is_wall ? wall : air, col, row, level);
        }
      }
    vale->add_blockgrid(house);
    for (int i = 0; i < sprites; ++i) {
      ref<sprite> s =
          sprite::create(vale.get(), "s" + std::to_string(i), {{14.0 + i % 12 * 1.8, 16.0 + i / 12 * 1.6, 0}});
      luaL_dostring(L, "return {type = 'cube', radius_x = 0.5, radius_y = 0.5, radius_z = 0.5, color = 'c08040'}");
      s->set_renderable(generate_renderable(L));
      lua_pop(L, 1);
      s->set_pick(1);
      vale->add_sprite(s);
    }
    explore_mode = mode = new play_explore;
    mode->init(L);
    mode->update(0.02);
    mode->warp_camera();
    mode->update(0);
    mode->render();
    mode->mouse_pos = {{width / 2.0, height / 2.0, 0}};
  }

  void ours() {
    swap_pending = true;
    picked += mode->pick_sprite_color() ? 1 : 0;
  }

  void floor() {
    swap_pending = true;
    swap_window_deferred();
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cur_world->render(&mode->render_state, 12);
    unsigned char rgb[4];
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    picked += rgb[0] != 0;
  }
};

scene& the_scene() {
  static scene* s = new scene;
  return *s;
}

void BM_a_pick_sprite(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) s.ours();
}

void BM_b_floor(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) s.floor();
}

// Paired: the two sides alternate every 20 picks, each stretch timed on the
// wall clock (the driver draws on threads of its own).
void BM_ab_paired(benchmark::State& state) {
  scene& s = the_scene();
  double a = 0, b = 0;
  for (auto _ : state)
    time_stretch(
        picks_per_stretch, [&] { s.ours(); }, [&] { s.floor(); }, a, b);
  state.counters["a_over_b"] = a / b;
}

BENCHMARK(BM_a_pick_sprite)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_b_floor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  game::init_RN();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "pick sprite by colour id / swap, clear, pick pass and one-pixel read (a/b)",
                 "at most 1.3");
  benchmark::Shutdown();
  return 0;
}
