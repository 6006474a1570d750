#include "control_loop.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "audio.h"
#include "aurex_mixer.h"
#include "aurex_music.h"
#include "game.h"
#include "lui/context.h"
#include "outside_quit.h"
#include "platform_api.h"
#include "play.h"
#include "play_title.h"
#include "playcontroller.h"
#include "screen.h"
#include "shell_flags.h"
#include "soundable_group.h"
#include "util/log.h"
#include "util/png_codec.h"
#include "world.h"

int screenshot_counter = 1000000;

namespace {
constexpr double time_factor = 0.75;
constexpr double largest_step = 0.05;
constexpr int most_steps = 3;
}  // namespace

frame_steps plan_frame_steps(double dt, bool zero_step, bool goslow) {
  frame_steps plan;
  if (zero_step) {
    plan.count = 1;
    return plan;
  }
  const double t = time_factor * dt;
  if (goslow) {
    plan.count = 1;
    plan.step = t;
    return plan;
  }
  // Counted in doubles, so no frame time can overflow the count.
  const double n = std::floor(t / largest_step) + 1;
  if (!(n >= 1)) return plan;  // a negative or undefined frame time runs no step
  plan.step = t / n;
  plan.count = static_cast<int>(std::min<double>(n, most_steps));
  return plan;
}

std::vector<uint32_t> screenshot_pixels(const unsigned char* rgb, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  for (int r = 0; r < height; ++r) {
    const unsigned char* source = rgb + static_cast<size_t>(height - 1 - r) * row_bytes;
    uint32_t* out = pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x, source += 3)
      out[x] = uint32_t(source[0]) | uint32_t(source[1]) << 8 | uint32_t(source[2]) << 16 | 0xff000000u;
  }
  return pixels;
}

void take_screenshot() {
  const int width = std::max(view_width, 0), height = std::max(view_height, 0);
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The viewport's corner, not the window's: with letterbox bars the window
  // corner would capture a bar and lose the far side of the frame.
  glReadPixels(view_x, view_y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  std::vector<uint32_t> pixels = screenshot_pixels(rgb.data(), width, height);
  std::string name = "build/screenshots/frame" + std::to_string(screenshot_counter) + ".png";
  log_line('-', "saving screenshot to: ", name);
  save_png_file(name, width, height, pixels.data());
  ++screenshot_counter;
}

control_loop::control_loop() {
  screenshot_stream.seed(static_cast<uint64_t>(std::time(nullptr)));
  swap_pending = false;
  screenshot_timer = 20.0;
}

void control_loop::run(lua_State* L) {
  while (!quit_flag && !io_failure_flag) frame(L);
}

void control_loop::reset(lua_State* L) {
  log_line('-', "main: reset flag set, initializing game and so forth");
  log_line('-', "main: shutting down music");
  if (music_instance) music_instance->clear_songs();
  log_line('-', "main: closing existing world");
  // Deleted without a close: the scripts' reset starts the world anew.
  delete cur_world;
  cur_world = nullptr;
  log_line('-', "main: initializing ui");
  game::include(L, "ui_init");
  log_line('-', "main: initializing play modes");
  init_playmodes(L);
  log_line('-', "main: initializing world");
  cur_world = new world;
  cur_world->init(L);
  if (reload_flag) {
    log_line('-', "main: reload flag is set, reloading last saveslot ", reload_saveslot);
    continue_title_saveslot(reload_saveslot);
    reload_flag = false;
  }
  reset_flag = false;
}

void control_loop::frame(lua_State* L) {
  if (reset_flag) reset(L);
  const double dt = playcontroller_instance ? playcontroller_instance->wait_frame() : 0.0;

  // This one object gets the frame's steps, drawing and events, even when
  // its own update switches the mode.
  play* mode = get_playmode();
  if (mode) {
    frame_steps plan = plan_frame_steps(dt, zero_step_flag, goslow_flag);
    zero_step_flag = false;
    for (int i = 0; i < plan.count; ++i) mode->update(plan.step);
  }

  // The frame drawn last pass is shown now, after this pass's wait and update.
  swap_window_deferred();
  if (mode) mode->render();
  swap_pending = true;

  if (platform_api_instance) platform_api_instance->update();

  if (music_instance) music_instance->update(dt);
  audio_advance_unheard(dt);
  update_soundable_groups(dt);
  if (mixer_instance) mixer_instance->advance_clock(static_cast<float>(dt), output_rate);

  take_screenshot_when_due(dt);
  handle_events(mode);
}

void control_loop::take_screenshot_when_due(double dt) {
  if (!dump_screenshots_flag) return;
  screenshot_timer -= dt;
  if (screenshot_timer >= 0) return;
  // 15 to 25 seconds of frame time until the next one.
  screenshot_timer = 20.0 * (0.5 * screenshot_stream.uniform() + 0.75);
  take_screenshot();
}

namespace {

enum class shell_action { none, quit, fitted };

// What the shell does itself with an event: a quit request ends the game, a
// window that changed size is fitted again (and its mode is told as well).
shell_action act_on_shell_event(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    log_line('-', "main: got sdl quit command, exiting...");
    quit_flag = true;
    return shell_action::quit;
  }
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    screen_resized();
    lui::resize_contexts(rpos{static_cast<double>(ui_width), static_cast<double>(ui_height), 0});
    return shell_action::fitted;
  }
  return shell_action::none;
}

}  // namespace

void control_loop::handle_events(play* mode) {
  queue_outside_quit_request();
  SDL_Event event;
  for (;;) {
    SDL_zero(event);
    if (!playcontroller_instance || !playcontroller_instance->poll_event(&event)) return;
    if (act_on_shell_event(event) != shell_action::quit && mode) mode->handle_event(&event);
    if (get_playmode() != mode) {
      // The input behind the change was meant for the mode that is gone; what
      // the shell acts on, a quit above all, is still done.
      int eaten = 0;
      for (SDL_zero(event); playcontroller_instance->poll_event(&event); SDL_zero(event))
        if (act_on_shell_event(event) == shell_action::none) ++eaten;
      log_line('-', "main: ate ", eaten, " because of playmode change");
      return;
    }
  }
}
