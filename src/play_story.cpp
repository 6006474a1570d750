/*
 * Runs story scenes by calling the script first and then stepping the lens effect, the world's sky
 * and the UI, so these start from what the script has just set. init stores the Lua state that the
 * script calls need, so it has to come before them.
 */
#include "play_story.h"

#include "game.h"
#include "screen.h"
#include "util/log.h"
#include "util/rstate.h"
#include "world.h"

void play_story::init(lua_State* state) {
  L = state;
  context.init(L, "story_dt", rpos{static_cast<double>(ui_width), static_cast<double>(ui_height), 0});
  show_sky_flag = false;
}

void play_story::open() {
  if (game::call_func(L, "story", "open") != 0) {
    log_line('*', "play story open fatal: can't find story.open () in lua code");
    return;
  }
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_story::close() {
  if (game::call_func(L, "story", "close") != 0) {
    log_line('*', "play story close fatal: can't find story.close () in lua code");
    return;
  }
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_story::update(double dt) {
  // Without story.update the scene stands still: no lens effect, sky or UI step.
  if (game::call_func(L, "story", "update") != 0) return;
  lua_pushnumber(L, dt);
  game::call(L, 1, 0);
  game::call_end(L);
  if (lenseffect) lenseffect->update(dt);
  // Stepped directly, because this mode never calls the world's own update.
  if (cur_world && cur_world->sky) cur_world->sky->update(dt);
  context.update(dt);
}

bool play_story::handle_event(const SDL_Event* e) { return context.handle_event(e); }

void play_story::render() {
  rstate rs;  // the default camera, made for this frame
  if (cur_world) {
    // Drawn even with the sky hidden, or the previous frame would stay visible around the UI.
    cur_world->render(&rs, 0);  // the sky clears the colour, stencil and depth
    if (show_sky_flag) cur_world->render(&rs, 2);
  }
  context.render();
  if (lenseffect) lenseffect->draw();
}

play* make_play_story() { return new play_story; }

// Null when story_mode is empty or of another type.
play_story* get_story_mode() { return dynamic_cast<play_story*>(story_mode); }
