/*
 * Loads the start-up sounds and images while showing progress, and separately reports invalid save
 * slots. preload_assets fills the two global vectors, whose handles hold the assets, and gives the
 * sounds the first three quarters of the bar and the images the rest. It needs the loader, the
 * window and its GL context to exist already.
 */
#include "preload.h"

#include <GL/gl.h>
#include <SDL.h>

#include <string>

#include "folders.h"
#include "message_screen.h"
#include "options_struct.h"
#include "playcontroller.h"
#include "screen.h"
#include "shell_flags.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/viewport.h"

std::vector<ref<sample>> preloaded_samples;
std::vector<ref<texture>> preloaded_textures;

namespace {

// The bar is drawn at most every 33 ms; the tick carries over between the lists.
constexpr uint32_t bar_interval_ms = 33;
uint32_t preload_tick = 0;

void draw_bar_when_due(double fraction) {
  uint32_t now = SDL_GetTicks();
  // Unsigned subtraction, so a wrap of the tick counter does no harm.
  if (now - preload_tick <= bar_interval_ms) return;
  draw_loading_bar(fraction);
  // Takes the tick from before the drawing, so the time spent drawing counts towards the next
  // interval.
  preload_tick = now;
}

}  // namespace

void draw_loading_bar(double fraction) {
  glClearColor(0.32156864f, 0.67058825f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  push_viewport_projection();
  // A depth test or lighting could hide or shade the flat bar. Both are switched on afterwards,
  // whatever their state was before.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glColor4f(1, 1, 1, 0.85f);
  const double m = view_height / 2;
  const double right = view_width * fraction;
  glBegin(GL_QUADS);
  glVertex2d(0, m + 25);
  glVertex2d(right, m + 25);
  glVertex2d(right, m - 25);
  glVertex2d(0, m - 25);
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  pop_viewport_projection();
  SDL_GL_SwapWindow(screen_window);
  glClearColor(0, 0, 0, 0);
}

void preload_assets() {
  log_line('-', "main: preloading wav files");
  std::vector<std::string> names;
  loader_instance->load_textfile_lines("data/sound_files_preload.txt", names);
  log_line('-', "--- ", names.size(), " to load");
  log_line('-', "--- has vector");
  preload_tick = SDL_GetTicks();
  log_line('-', "--- init ticks ", preload_tick);
  for (size_t i = 0; i < names.size(); ++i) {
    // With 200 sounds, index 100 gives 0.75 * 0.5 = 0.375. An empty list skips the loop, so
    // nothing is divided by zero.
    draw_bar_when_due(0.75 * static_cast<double>(i) / static_cast<double>(names.size()));
    preloaded_samples.push_back(loader_instance->load_sample(names[i]));
  }
  log_line('-', "--- DONE!");

  log_line('-', "main: preloading image files");
  names.clear();
  loader_instance->load_textfile_lines("data/image_files_preload.txt", names);
  // The images of this list load with a factor of 1; the option's factor is set only after them
  // and so applies to later loads.
  loader_instance->set_texture_downscaler(1);
  log_line('-', "--- ", names.size(), " to load");
  for (size_t i = 0; i < names.size(); ++i) {
    draw_bar_when_due(0.75 + 0.25 * static_cast<double>(i) / static_cast<double>(names.size()));
    preloaded_textures.push_back(loader_instance->load_texture(names[i], true, false));
  }
  log_line('-', "--- DONE!");
  // Bypasses the interval test, so the full bar is shown even if the last one was drawn a moment
  // ago.
  draw_loading_bar(1.0);

  // The mask keeps the shift within 0 to 31, as shifting a 32-bit value further is undefined. A
  // power of 2 gives 4; 33 is masked to 1 and gives 2.
  const int power = options_instance ? options_instance->texture_downscaler_power & 31 : 0;
  const int downscaler = static_cast<int>(1u << power);
  log_line('-', "main: setting texture downscaler = ", downscaler);
  loader_instance->set_texture_downscaler(downscaler);
}

void warn_about_corrupted_saveslots() {
  log_line('-', "main: checking for corrupted save files");
  if (!playcontroller_instance) return;
  std::vector<saveslot_entry> entries = playcontroller_instance->get_saveslots();
  // A quit request on one screen ends the program: no further screen waits.
  for (size_t i = 0; i < entries.size() && !quit_flag; ++i)
    if (entries[i].invalid)
      show_serious_error_screen(corrupted_save_title,
                                corrupted_save_lines(static_cast<int>(i) + 1, entries[i].filename, get_user_folder()));
}
