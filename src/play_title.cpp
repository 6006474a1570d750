/*
 * Runs the title screen from its UI context, a sky of its own and the script table `title_ui`,
 * whose functions may each be missing without a log line. init makes the sky and stores the Lua
 * state, so it has to come before the other calls.
 */
#include "play_title.h"

#include "game.h"
#include "screen.h"

void play_title::init(lua_State* state) {
  L = state;
  context.init(L, "title_dt", rpos{static_cast<double>(ui_width), static_cast<double>(ui_height), 0});
  sky = ref<::sky>(new ::sky);
  sky->init();
  sky->set_daylight(0.5, vecco<double, 3>{{1, 0, 0}});
}

void play_title::call_title(const char* function) {
  if (game::call_func(L, "title_ui", function) != 0) return;
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_title::open() { call_title("open"); }

void play_title::close() { call_title("close"); }

void play_title::update(double dt) {
  context.update(dt);
  if (sky) sky->update(dt);
  // The UI and the sky have already been stepped, so they move even without a script update.
  if (game::call_func(L, "title_ui", "update") != 0) return;
  lua_pushnumber(L, dt);
  game::call(L, 1, 0);
  game::call_end(L);
}

bool play_title::handle_event(const SDL_Event* e) { return context.handle_event(e); }

void play_title::render() {
  if (sky) {
    sky->render(0, 0);  // clears colour, stencil and depth
    sky->render(0, 2);  // background and clouds
  }
  context.render();
}

void play_title::continue_saveslot(int index) {
  if (game::call_func(L, "title_ui", "continue") != 0) return;
  // Widened before the addition, so the largest int index does not overflow.
  lua_pushinteger(L, static_cast<lua_Integer>(index) + 1);
  game::call(L, 1, 0);
  game::call_end(L);
}

play* make_play_title() { return new play_title; }

void continue_title_saveslot(int index) {
  // Does nothing when title_mode is empty or of another type.
  if (auto* title = dynamic_cast<play_title*>(title_mode)) title->continue_saveslot(index);
}
