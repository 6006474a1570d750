/*
 * Paces frames and passes input and save slot calls on to SDL and the slot files. start_timer sets
 * the mark from which the first wait_frame measures; each wait_frame refreshes the keyboard state,
 * sleeps out the rest of the period and moves the mark. is_key_down reads the state pointer stored
 * there.
 */
#include "playcontroller_live.h"

#include <GL/gl.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "folders.h"
#include "game_rn.h"
#include "keys.h"
#include "options_struct.h"
#include "screen.h"

playcontroller* playcontroller_instance = nullptr;

int frame_period_ms(double fps_lock) {
  // Truncated toward zero; a value beyond int (or NaN) counts as no lock.
  int n = 0;
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined.
  if (std::isfinite(fps_lock) && std::fabs(fps_lock) < std::numeric_limits<int>::max()) n = static_cast<int>(fps_lock);
  if (n == 0) return 15;
  // 60 gives 16 ms; 100 gives 10, raised to 15; 10 gives 100, cut to 65. A negative lock also ends
  // at 15.
  int q = 1000 / n;
  if (q > 65) return 65;
  if (q < 15) return 15;
  return q;
}

// The integer division drops the remainder: 18 ms becomes 0.016, and anything under 4 ms becomes
// 0.
double frame_seconds(int32_t elapsed_ms) { return (elapsed_ms / 4 * 4) / 1000.0; }

std::vector<saveslot_entry> playcontroller_live::get_saveslots() { return list_saveslots(get_user_folder()); }

void playcontroller_live::load_saveslot(int index, lua_State* L) { load_saveslot_file(get_user_folder(), index, L); }

bool playcontroller_live::save_saveslot(int index, lua_State* L, int& error) {
  return save_saveslot_file(get_user_folder(), index, L, &error);
}

void playcontroller_live::del_saveslot(int index) { del_saveslot_file(get_user_folder(), index); }

int playcontroller_live::seed_random() {
  int seed = static_cast<int>(std::time(nullptr));
  game::seed_RN(seed);
  return seed;
}

void playcontroller_live::start_timer() { last_ticks = SDL_GetTicks(); }

double playcontroller_live::wait_frame() {
  SDL_PumpEvents();
  key_state = SDL_GetKeyboardState(&key_count);
  uint32_t now = SDL_GetTicks();
  // Unsigned subtraction keeps the difference right when the 32-bit tick counter wraps.
  int32_t elapsed = static_cast<int32_t>(now - last_ticks);
  int period = frame_period_ms(options_instance ? options_instance->fps_lock : 0);
  if (period - elapsed > 0) {
    SDL_Delay(static_cast<uint32_t>(period - elapsed));
    // SDL_Delay may sleep longer than asked, so the frame is measured again.
    now = SDL_GetTicks();
    elapsed = static_cast<int32_t>(now - last_ticks);
  }
  last_ticks = now;
  return frame_seconds(elapsed);
}

bool playcontroller_live::poll_event(SDL_Event* e) { return SDL_PollEvent(e) != 0; }

int playcontroller_live::get_mouse_state(int* x, int* y) {
  int buttons = static_cast<int>(SDL_GetMouseState(x, y));
  window_to_view(*x, *y);
  return buttons;
}

bool playcontroller_live::is_key_down(int scancode) { return is_sdl_key_down(scancode, key_state, key_count); }

int playcontroller_live::render_mode(int gl_mode) { return glRenderMode(static_cast<GLenum>(gl_mode)); }

int control_open() {
  playcontroller_instance = new playcontroller_live;
  return 0;
}
