#pragma once
// A small vale for the drawing benchmarks, in a hidden window of the given
// size: an area of low hills, a block grid house of four levels and rows of
// pickable cube sprites, seen by the explore mode's camera after one frame.
#include <GL/glew.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "area.h"
#include "bench_gl_window.h"
#include "blockgrid.h"
#include "lui/ui_table.h"
#include "paired_ratio.h"
#include "play.h"
#include "play_explore.h"
#include "renderable.h"
#include "screen.h"
#include "script_api.h"
#include "terrain.h"
#include "util/fastnoise.h"
#include "world.h"

struct vale_scene {
  static constexpr int sprites = 120;
  int width, height;
  bench_gl_window window;
  lua_State* L = luaL_newstate();
  ref<area> vale;
  play_explore* mode = nullptr;

  vale_scene(int window_width, int window_height)
      : width(window_width), height(window_height), window(window_width, window_height) {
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
};

// The program's one scene, made on first use and never destroyed, so that
// the benchmarks share its window and GL objects and nothing of it is torn
// down at exit.
template <typename Scene>
Scene& the_scene() {
  static Scene* s = new Scene;
  return *s;
}

// Times one step of the scene, one call an iteration.
template <typename Scene>
void time_each(benchmark::State& state, void (Scene::*step)()) {
  Scene& s = the_scene<Scene>();
  for (auto _ : state) (s.*step)();
}

// Paired: steps a and b alternate every `stretch` calls, each stretch timed
// on the wall clock (the driver draws on threads of its own); sets the ratio
// of their times as the counter a_over_b.
template <typename Scene>
void time_paired(benchmark::State& state, int stretch, void (Scene::*a)(), void (Scene::*b)()) {
  Scene& s = the_scene<Scene>();
  double a_seconds = 0, b_seconds = 0;
  for (auto _ : state)
    time_stretch(
        stretch, [&] { (s.*a)(); }, [&] { (s.*b)(); }, a_seconds, b_seconds);
  state.counters["a_over_b"] = a_seconds / b_seconds;
}
