#pragma once
// The play modes as the game runs them, in a 64 x 64 window: a Lua state
// with the `ui` table and the game API, a transparent loader over a
// temporary working folder with the sky's images, a world with its sky, and
// areas with sprites drawn as flat squares, pickable by colour and by name.
//
// The window and its context live for the whole process: the driver keeps
// selection and feedback state past a destroyed context.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <string>

#include "area.h"
#include "environment_fixture.h"
#include "folders.h"
#include "game.h"
#include "keys.h"
#include "log_capture.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "play.h"
#include "renderable.h"
#include "screen.h"
#include "script_api.h"
#include "shell_flags.h"
#include "util/gl_driver.h"
#include "util/shadowmap.h"
#include "world.h"
// After glew.h.
#include <GL/glu.h>

// A square of side 2 h around the body in the plane of its z: flat in its
// pick colour in the colour pick pass, white otherwise.
class square_renderable : public renderable {
 public:
  explicit square_renderable(double half = 1) : half_(half) {}
  void render(particle* body, rstate* rs) override {
    const bool flat = rs->pass == 12 && !rs->select_flag;
    if (flat)
      rs->flat_color_on();
    else
      glColor4f(1, 1, 1, 1);
    const vecco<double, 3>& p = body->p;
    glBegin(GL_QUADS);
    glVertex3d(p[0] - half_, p[1] - half_, p[2]);
    glVertex3d(p[0] + half_, p[1] - half_, p[2]);
    glVertex3d(p[0] + half_, p[1] + half_, p[2]);
    glVertex3d(p[0] - half_, p[1] + half_, p[2]);
    glEnd();
    if (flat) rs->flat_color_off();
  }
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override {
    lo = {{-half_, -half_, 0}};
    hi = {{half_, half_, 0}};
  }

 private:
  double half_;
};

class playmode_env : public testing::Test {
 public:
  static constexpr int size = 64;

 protected:
  void SetUp() override {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    if (!window) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      window = SDL_CreateWindow("play", 0, 0, size, size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(window, nullptr) << SDL_GetError();
      context = SDL_GL_CreateContext(window);
      ASSERT_NE(context, nullptr) << SDL_GetError();
      ASSERT_GT(keep_gl_driver_loaded(), 0);
    }
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
    const GLenum status = glewInit();
    ASSERT_TRUE(status == GLEW_OK || status == 4) << status;
    window_width = window_height = view_width = view_height = size;
    view_x = view_y = 0;
    ui_width = ui_height = size;
    ui_scale = 1;
    swap_pending = false;
    // What the screen sets up.
    glViewport(0, 0, size, size);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);

    saved_shadows_ = shadows_enabled_flag;
    shadows_enabled_flag = false;
    saved_prefix_ = world_prefix;
    world_prefix = "world/";
    init_sdl_keys();
    env_.write_daylight({0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {51, 51, 51, 255});
    env_.write_sky_images({{0, 0, 0, 255}}, {{0, 0, 0, 255}});
    for (const char* name : game::library_scripts) env_.write_file(game::script_path("lib/" + std::string(name)), "");

    log_capture quiet;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    game::register_script_api(L);
    remake_world();
  }

  // A new world, as a reset makes it, with a sky of the images written so far.
  void remake_world() {
    log_capture quiet;
    delete cur_world;
    cur_world = nullptr;
    loader_instance->clear_caches();
    cur_world = new world;
    cur_world->init(L);
    cur_world->sky->clouds.clear();
  }

  void TearDown() override {
    {
      log_capture quiet;
      // The modes' contexts go while the Lua state is open.
      free_playmodes();
      delete cur_world;
      cur_world = nullptr;
      lui::clear_fonts();
      lua_close(L);
    }
    world_prefix = saved_prefix_;
    shadows_enabled_flag = saved_shadows_;
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // An open area of the world, made current unless asked not to.
  ref<area> add_area(const std::string& name, bool current = true) {
    log_capture quiet;
    ref<area> a(new area);
    a->init(L, name, {{49, 49}});
    cur_world->open_area(a);
    if (current) cur_world->set_cur_area(name);
    zero_step_flag = false;
    return a;
  }
  // A pickable sprite drawn as a square.
  ref<sprite> add_square(const ref<area>& a, const std::string& name, vecco<double, 3> at, double half = 1) {
    ref<sprite> s = sprite::create(a.get(), name, at);
    s->set_renderable(ref<renderable>(new square_renderable(half)));
    s->set_pick(1);
    a->add_sprite(s);
    return s;
  }

  // Runs a chunk; an error escaping it fails the test. Returns what it logged.
  std::string run(const std::string& chunk) {
    log_capture log;
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) ADD_FAILURE() << game::pop_error_text(L) << "\nin: " << chunk;
    return log.text();
  }
  std::string eval(const std::string& expression) {
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
      ADD_FAILURE() << game::pop_error_text(L);
      return "";
    }
    return game::pop_error_text(L);
  }

  static std::array<int, 3> rgb(int x, int y) {
    unsigned char p[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  environment_folder env_;
  lua_State* L = nullptr;
  bool saved_shadows_ = false;
  std::string saved_prefix_;
};
