/*
 * Runs the explore mode's frame as a loop between the world, the Lua table `explore` and the
 * camera. An update steps the world, calls the script, reads the camera targets from its table and
 * puts the resulting eye into the listener that the next world step receives. The camera reaches
 * the render state only in a render or a colour pick, so unprojection between frames works with
 * the camera last copied there. Script arguments are pushed only after call_func has returned 0.
 * init has to come first, since it stores the Lua state that the other methods use.
 */
#include "play_explore.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <optional>

#include "game.h"
#include "keys.h"
#include "options_struct.h"
#include "playcontroller.h"
#include "screen.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/viewport.h"
#include "world.h"

namespace {

constexpr double pi = 3.141592653589793;
// Counted in GLuint values, not hits: a hit with one name takes four (name count, two depths,
// name), so 256 such hits fit.
constexpr int selection_size = 1024;

// Through the play controller, which tests may leave out.
int render_mode(int gl_mode) {
  // The result has to be passed on: on leaving GL_SELECT it is the hit count. The base controller
  // answers 0, which the selection pick takes as no hits.
  if (playcontroller_instance) return playcontroller_instance->render_mode(gl_mode);
  return glRenderMode(static_cast<GLenum>(gl_mode));
}

// Pushes the global `explore` and returns true when it is a table; pops it
// again otherwise.
bool push_explore_table(lua_State* L) {
  lua_getglobal(L, "explore");
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

}  // namespace

void play_explore::init(lua_State* state) {
  L = state;
  open_flag = false;
  view_altitude = 0;
  view_angle = pi / 2;
  // Sampled at init, so changing the option later does not by itself switch the picking method.
  select_picking = options_instance && options_instance->enhanced_flag;
  context.init(L, "explore_dt", rpos{static_cast<double>(ui_width), static_cast<double>(ui_height), 0});
  if (game::call_func(L, "explore", "init") != 0) return;
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_explore::open() {
  if (open_flag) {
    log_line('*', "play explore open fatal: already open");
    return;
  }
  // Set before the script runs, so that an open made from within explore.open is refused instead
  // of recursing.
  open_flag = true;
  if (game::call_func(L, "explore", "open") != 0) return;
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_explore::close() {
  if (!open_flag) {
    log_line('*', "play explore close fatal: not open");
    return;
  }
  open_flag = false;
  if (game::call_func(L, "explore", "close") != 0) return;
  game::call(L, 0, 0);
  game::call_end(L);
}

void play_explore::grab_camera_vars() {
  if (!cur_world || !cur_world->cur_area) {
    log_line('*', "play explore grab camera vars fatal: no cur area");
    return;
  }
  const ref<area> current = cur_world->cur_area;
  if (!push_explore_table(L)) {
    log_line('!', "play explore grab camera vars warning: ``explore'' is not a global table");
    return;
  }
  // The one value written to the table; the others are read. step_world gets here after
  // explore.update, so that function sees the value at its next call.
  luahelp::table_set_bool(L, "is_player_inside", current->get_player_inside());
  view_altitude = luahelp::table_get_number(L, "view_altitude", 0);
  // The script gives the angle in units of pi: 0.5 becomes about 1.5708, the value init starts
  // with.
  view_angle = luahelp::table_get_number(L, "view_angle", 0) * pi;
  view_center = luahelp::table_get_vec3(L, "view_center", {{0, 0, 0}});
  tilt_angle = luahelp::table_get_number(L, "tilt_angle", 0);
  lua_pop(L, 1);
}

void play_explore::step_world(double dt, double time_factor) {
  // The step runs again, with the same time, while a step leaves another
  // current area than the one it began with. A step that begins without a
  // current area ends the frame's steps (but for the first, whose script
  // update may make one current), and the area may change at most a fixed
  // number of times, so that two areas switching back and forth cannot hold
  // the frame forever.
  const double t = dt * time_factor;
  std::optional<std::string> recorded;
  for (int repeats = 0;; ++repeats) {
    if (!cur_world) break;
    if (cur_world->cur_area) {
      const std::string& name = cur_world->cur_area->name;
      // The usual end: pass 0 records area A and steps it, pass 1 finds A again and stops. Had the
      // step moved to B, pass 1 would step B with the full t.
      if (recorded && *recorded == name) break;
      // With a limit of 8, passes 0 to 8 may step, nine in all; another change after the ninth
      // ends the loop here with repeats at 9.
      if (repeats > most_area_repeats) {
        log_line('!', "play explore update warning: the current area changed in each of ", repeats,
                 " steps; ending this frame's steps");
        break;
      }
      // A copy, because the step may replace cur_area, and `name` only refers to the string inside
      // it.
      recorded = name;
    } else if (repeats > 0) {
      break;
    }
    // The listener still holds the eye of the previous step or warp; it is refreshed at the end of
    // the pass.
    cur_world->update(&listener, t);
    if (game::call_func(L, "explore", "update") == 0) {
      lua_pushnumber(L, t);
      game::call(L, 1, 0);
      game::call_end(L);
    }
    // Follows the script call, so the camera heads for the targets set in this step.
    grab_camera_vars();
    camera.set_targets(view_center, view_altitude, view_angle);
    camera.set_tilt(tilt_angle);
    // Takes the unscaled dt: a time_factor of 0.5 slows the world and the script, but not the
    // camera's easing.
    camera.update(dt);
    const vecco<double, 3> eye = camera.eye_position();
    listener.x = eye[0];
    listener.y = eye[1];
    listener.z = eye[2];
  }
}

void play_explore::update(double dt) {
  if (!cur_world) {
    log_line('*', "play explore update fatal: no current world");
    return;
  }
  bool paused = false;
  double time_factor = 1;
  if (push_explore_table(L)) {
    // Read before the step, so a pause or factor that explore.update sets takes effect in the next
    // frame. Without the table the world runs unpaused at factor 1.
    paused = luahelp::table_get_bool(L, "pause_flag", false);
    time_factor = luahelp::table_get_number(L, "time_factor", 1);
    lua_pop(L, 1);
  }
  if (!paused) {
    step_world(dt, time_factor);
    update_automapper(dt);
  }

  // From here on the frame also runs while paused, which keeps the UI, mouse and lens effects
  // going. mousemotion is called even for a still mouse, since the view may have moved beneath it.
  context.update(dt);
  update_mouse_world_pos();
  call_mousemotion();

  for (auto& entry : lenseffects) entry.second->update(dt);
  // render draws from this list and not from the map, so an effect added or removed after the
  // update shows up only with the next one.
  lenseffect_draw_list.clear();
  for (auto& entry : lenseffects) lenseffect_draw_list.push_back(entry.second);
  // Stable: equal orders keep the names' order.
  std::stable_sort(lenseffect_draw_list.begin(), lenseffect_draw_list.end(),
                   [](const ref<lenseffect>& a, const ref<lenseffect>& b) { return a->order() < b->order(); });
}

void play_explore::update_automapper(double dt) {
  if (!automapper || !cur_world || !cur_world->cur_area) return;
  const ref<sprite> player = cur_world->cur_area->find_sprite("player");
  // Without a player sprite the map keeps its last position but is still updated.
  if (player && player->particle) automapper->set_position(player->particle->p);
  automapper->update(dt);
}

void play_explore::set_automapper(const std::string& rep, double altitude) {
  if (!cur_world || !cur_world->cur_area) {
    log_line('*', "play explore set automapper fatal: no cur area");
    return;
  }
  ref<automap2> fresh(new automap2);
  fresh->init(cur_world->cur_area, rep, altitude);
  automapper = fresh;
}

void play_explore::update_mouse_world_pos() {
  render_state.unproject(mouse_world_pos, mouse_pos[0], mouse_pos[1], render_state.target[2]);
}

void play_explore::call_mousemotion() {
  if (game::call_func(L, "explore", "mousemotion") != 0) return;
  for (int i = 0; i < 3; ++i) lua_pushnumber(L, mouse_world_pos[i]);
  game::call(L, 3, 0);
  game::call_end(L);
}

void play_explore::call_key(const char* function, int32_t keycode) {
  if (game::call_func(L, "explore", function) != 0) return;
  const std::string name = get_sdl_key_name_from_sdl_key(keycode);
  lua_pushlstring(L, name.data(), name.size());
  game::call(L, 1, 0);
  game::call_end(L);
}

bool play_explore::handle_event(const SDL_Event* e) {
  // The UI has first claim. An event it takes goes no further, so a motion taken there also leaves
  // mouse_pos as it was.
  if (context.handle_event(e)) return true;
  switch (e->type) {
    case SDL_KEYDOWN:
      call_key("keydown", e->key.keysym.sym);
      break;
    case SDL_KEYUP:
      // Called on release. SDL repeats SDL_KEYDOWN for a held key and nothing filters that here,
      // so several keydown calls may precede one keypressed.
      call_key("keypressed", e->key.keysym.sym);
      break;
    case SDL_MOUSEMOTION:
      mouse_pos = {{static_cast<double>(e->motion.x), static_cast<double>(e->motion.y), 0}};
      update_mouse_world_pos();
      call_mousemotion();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (game::call_func(L, "explore", "mousebutton") != 0) break;
      lua_pushnumber(L, e->button.button);
      lua_pushboolean(L, e->type == SDL_MOUSEBUTTONDOWN);
      game::call(L, 2, 0);
      game::call_end(L);
      break;
    default:
      break;
  }
  return false;
}

void play_explore::set_render_state_from_camera() {
  render_state.set_target(camera.eye_position(), camera.get_altitude());
  render_state.set_pitch(camera.get_angle());
  render_state.set_roll(camera.get_tilt());
}

void play_explore::render() {
  set_render_state_from_camera();
  // The order decides what covers what: pass 10 goes before 0 to 6, the lens effects lie between
  // those and pass 8, and the UI comes last.
  if (cur_world)
    for (int pass : {10, 0, 1, 2, 3, 4, 5, 6}) cur_world->render(&render_state, pass);
  for (const ref<lenseffect>& effect : lenseffect_draw_list) effect->draw();
  if (cur_world) cur_world->render(&render_state, 8);
  context.render();
}

void play_explore::add_lenseffect(const std::string& name, const ref<lenseffect>& effect) {
  lenseffects[name] = effect;
  // The sweep turns storing an empty handle into a removal. update calls through each entry
  // without a test, so none may stay empty.
  for (auto it = lenseffects.begin(); it != lenseffects.end();) it = it->second ? std::next(it) : lenseffects.erase(it);
}

void play_explore::warp_camera() {
  grab_camera_vars();
  camera.set_targets(view_center, view_altitude, view_angle);
  camera.snap();
  const vecco<double, 3> eye = camera.eye_position();
  // The next world step reads the listener before refreshing it, so it has to jump along with the
  // camera.
  listener.x = eye[0];
  listener.y = eye[1];
  listener.z = eye[2];
}

ref<sprite> play_explore::pick_sprite() {
  // Both pick methods render cur_world without testing it, so whoever calls one directly has to
  // make sure of a current world.
  if (!cur_world || !cur_world->cur_area) return ref<sprite>();
  return select_picking ? pick_sprite_select() : pick_sprite_color();
}

ref<sprite> play_explore::pick_sprite_color() {
  // The pick draws into the back buffer: a frame still waiting is shown first.
  swap_window_deferred();
  // GL rows count from the bottom, the mouse's from the top.
  const int x = static_cast<int>(mouse_pos[0]);
  // In a window 600 pixels high, mouse row 0 reads GL row 599 and mouse row 599 reads row 0.
  const int y = window_height - 1 - static_cast<int>(mouse_pos[1]);
  render_state.select_flag = false;
  // Lighting or dithering would alter the drawn colours, and the pixel has to come back as the
  // exact id.
  glDisable(GL_LIGHTING);
  glDisable(GL_DITHER);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  set_render_state_from_camera();
  cur_world->render(&render_state, 12);
  glEnable(GL_DITHER);
  glEnable(GL_LIGHTING);
  unsigned char rgb[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // Red is the lowest byte: a pixel of (5, 1, 0) gives 5 + 256 = 261.
  const int id = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
  if (!cur_world || !cur_world->cur_area) return ref<sprite>();
  return cur_world->cur_area->find_sprite_by_pick(id);
}

int play_explore::nearest_selection_name(const uint32_t* buffer, int size, int hits) {
  int id = -1;
  // Above any 32-bit depth, so the first named record is accepted whatever its depth.
  double best = 3.4028234663852886e38;
  // After an overflow (a negative count) the buffer holds as many records as fitted.
  const int records = hits < 0 ? size : hits;
  int at = 0;
  for (int r = 0; r < records; ++r) {
    if (at + 3 > size) break;
    const uint32_t names = buffer[at];
    // Stops at a record whose names would run past the end. With size 1024 and `at` 1020 one value
    // is left, so a count of 2 ends the walk.
    if (names > static_cast<uint32_t>(size - at - 3)) break;
    const uint32_t min_depth = buffer[at + 1];
    // The name stack is one deep: the record's name is its innermost.
    const uint32_t name = names > 0 ? buffer[at + 3 + names - 1] : 0;
    // Name 0 is the one pushed before the world draws, so it stands for no sprite. Depths 500,
    // 300, 300 with names 7, 4, 9 give 9.
    if (name != 0 && static_cast<double>(min_depth) <= best) {
      best = min_depth;
      id = static_cast<int>(name);
    }
    at += 3 + static_cast<int>(names);
  }
  return id;
}

ref<sprite> play_explore::pick_sprite_select() {
  swap_window_deferred();
  const double x = static_cast<int>(mouse_pos[0]);
  const double y = window_height - static_cast<int>(mouse_pos[1]);
  // The render state keeps the camera of the last render.
  render_state.select_flag = true;
  // Zeroed, so unwritten values after an overflow read as records without names, which the walk
  // steps over.
  GLuint buffer[selection_size] = {};
  // GL accepts a new selection buffer only outside selection mode, so this precedes the switch to
  // GL_SELECT; glInitNames and glPushName work only after it.
  glSelectBuffer(selection_size, buffer);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  render_mode(GL_SELECT);
  glInitNames();
  glPushName(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Multiplied in before the perspective, it narrows the view to 2 by 2 pixels around the mouse,
  // so only geometry there makes hits.
  gluPickMatrix(x, y, 2, 2, viewport);
  gluPerspective(50, static_cast<double>(view_width) / view_height, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  cur_world->render(&render_state, 12);
  if (screen_window) SDL_GL_SwapWindow(screen_window);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Leaving selection mode yields the hit count and completes the buffer, so the walk has to wait
  // for it.
  const int hits = render_mode(GL_RENDER);
  const int id = nearest_selection_name(buffer, selection_size, hits);
  if (!cur_world || !cur_world->cur_area) return ref<sprite>();
  return cur_world->cur_area->find_sprite_by_pick(id);
}

play* make_play_explore() { return new play_explore; }

// Null when explore_mode is empty or of another type, so callers have to test the result.
play_explore* get_explore_mode() { return dynamic_cast<play_explore*>(explore_mode); }
