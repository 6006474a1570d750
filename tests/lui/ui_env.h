#pragma once
// A Lua state with the real `ui` table and one UI context, a transparent
// loader over a temporary working folder, and a mouse that the test moves:
// what the UI tests drive with Lua and synthetic SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>

#include "game.h"
#include "keys.h"
#include "lui/context.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "screen.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/loader.h"

class ui_env {
 public:
  static inline int mouse_x = 0, mouse_y = 0;

  explicit ui_env(const std::string& context_name = "test_dt", rpos size = {800, 600, 0}) {
    init_sdl_keys();
    loader_.set_transparent(true);
    loader_.add_glob("data.glob");  // transparent: loose files of the working folder
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    old_scale_ = ui_scale;
    ui_scale = 1;
    mouse_x = mouse_y = 0;
    lui::set_mouse_reader([](int& x, int& y) {
      x = mouse_x;
      y = mouse_y;
    });
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    ctx = std::make_unique<lui::context>();
    ctx->init(L, context_name, size);
  }
  ~ui_env() {
    ctx.reset();
    lui::clear_fonts();
    lua_close(L);
    lui::set_mouse_reader(nullptr);
    ui_scale = old_scale_;
    loader_instance = old_loader_;
  }
  ui_env(const ui_env&) = delete;
  ui_env& operator=(const ui_env&) = delete;

  void write(const std::string& relative, const std::string& bytes) {
    mkdir_for_file(relative);
    std::ofstream(relative, std::ios::binary) << bytes;
  }

  // Runs a chunk; an error escaping it fails the test. The stack must come back balanced.
  void run(const std::string& chunk) {
    const int top = lua_gettop(L);
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) ADD_FAILURE() << game::pop_error_text(L) << "\nin: " << chunk;
    EXPECT_EQ(lua_gettop(L), top);
  }
  // tostring of a Lua expression.
  std::string eval(const std::string& expression) {
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
      ADD_FAILURE() << game::pop_error_text(L);
      return "";
    }
    return game::pop_error_text(L);
  }

  void update(double dt = 0.02) { ctx->update(dt); }

  // The mouse moves to (x, y) in viewport pixels: an SDL motion event, and
  // where the context finds the mouse at its next update.
  bool move(int x, int y) {
    mouse_x = x;
    mouse_y = y;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x + view_x;
    e.motion.y = y + view_top();
    return ctx->handle_event(&e);
  }
  bool button(bool down, int number = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(number);
    return ctx->handle_event(&e);
  }
  bool key(bool down, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    return ctx->handle_event(&e);
  }

  ref<lui::element> element(const std::string& name) { return ctx->find_element(name); }

  temp_folder tmp;
  scoped_working_folder working{tmp.path()};
  loader loader_;
  lua_State* L = nullptr;
  std::unique_ptr<lui::context> ctx;

 private:
  loader* old_loader_ = nullptr;
  double old_scale_ = 0;
};
