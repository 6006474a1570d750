#pragma once
// The demo's own vale for the drawing benchmarks, as the game shows it: the
// packed archives through the loader, the game's scripts, a new game started
// from the title, the player standing where the play-through passes and the
// explore mode's camera on it, in the game's default 1280 x 720 window.
// Whatever the archives hold is what is drawn.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "audio.h"
#include "control_loop.h"
#include "folders.h"
#include "game.h"
#include "game_rn.h"
#include "keys.h"
#include "paired_ratio.h"
#include "play.h"
#include "play_explore.h"
#include "playcontroller.h"
#include "quiet_stdout.h"
#include "screen.h"
#include "script_open.h"
#include "shell_flags.h"
#include "util/loader.h"
#include "util/shadowmap.h"
#include "world.h"

// A controller whose frames each last 20 ms and that never waits: the
// scene's set-up runs as fast as it can, with the game's steps.
struct bench_frame_controller : playcontroller {
  double wait_frame() override { return 0.02; }
};

// Ends the program when a scene does not show what its benchmark claims to time.
[[noreturn]] inline void refuse(const std::string& why) {
  std::fprintf(stderr, "refusing to time: %s\n", why.c_str());
  std::exit(1);
}

// The frame's pixels, RGB rows from the bottom.
inline std::vector<unsigned char> read_frame(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

struct vale_scene {
  static constexpr int width = 1280, height = 720;
  // Where the player stands: in front of the house's door, where the
  // play-through walks in; the house's shadows fall on its own walls.
  static constexpr double player_x = 33.5, player_y = 15.5;
  lua_State* L = nullptr;
  play_explore* mode = nullptr;
  bench_frame_controller controller;

  vale_scene() {
    // The game's start-up logs a few hundred lines.
    quiet_stdout quiet;
    game::init_RN();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) refuse(std::string("no SDL video: ") + SDL_GetError());
    init_sdl_keys();
    world_prefix = "world/";
    loader_instance = new loader;
    if (loader_instance->add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob") != 0 ||
        loader_instance->add_glob(std::string(MARROWVALE_SHARE_DIR) + "/world.glob") != 0)
      refuse("the demo's archives are not in " MARROWVALE_SHARE_DIR);
    if (screen_open(0, width, height, false) != 0) refuse("no game window");
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    shadows_enabled_flag = true;
    audio_open(false, false, false);
    if (script_open() != 0) refuse("no script state");
    L = main_lua_state;
    playcontroller_instance = &controller;
    reset_flag = true;
    control_loop loop;
    loop.frame(L);
    if (luaL_dostring(L, "title.new_game()") != LUA_OK) refuse("no new game: " + game::pop_error_text(L));
    for (int i = 0; i < 4; ++i) loop.frame(L);
    mode = get_explore_mode();
    if (get_playmode() != mode || !cur_world || !cur_world->cur_area) refuse("the new game shows no vale");
    // The player steps onto the road as the walk does, and the camera follows.
    const std::string place = "local a = get_cur_area() local p = get_sprite_particle(a, 'player') p.p_x, p.p_y = " +
                              std::to_string(player_x) + ", " + std::to_string(player_y) +
                              " p.p_z = get_drop_altitude(a, p.p_x, p.p_y, -10) set_sprite_particle(a, 'player', p) "
                              "warp_camera()";
    if (luaL_dostring(L, place.c_str()) != LUA_OK) refuse("no player to place: " + game::pop_error_text(L));
    for (int i = 0; i < 4; ++i) loop.frame(L);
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
// of their times as the counter named.
template <typename Scene>
void time_paired(benchmark::State& state, int stretch, void (Scene::*a)(), void (Scene::*b)(),
                 const char* counter = "a_over_b") {
  Scene& s = the_scene<Scene>();
  double a_seconds = 0, b_seconds = 0;
  for (auto _ : state)
    time_stretch(
        stretch, [&] { (s.*a)(); }, [&] { (s.*b)(); }, a_seconds, b_seconds);
  state.counters[counter] = a_seconds / b_seconds;
}
