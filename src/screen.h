#pragma once
// The game window, its OpenGL context and the letterboxed viewport that
// every drawing subsystem reads. The viewport keeps the picture between 4:3
// and 16:9; the UI draws on a virtual screen 800 wide or 600 high.
#include <SDL.h>

#include <array>
#include <string>
#include <utility>

#include "util/viewport.h"

extern SDL_Window* screen_window;
extern SDL_GLContext screen_gl_context;
extern double ui_scale;
extern int ui_width;
extern int ui_height;
// A drawn frame waits to be shown.
extern bool swap_pending;

struct screen_layout {
  int view_x = 0, view_y = 0, view_width = 0, view_height = 0;
  double ui_scale = 0;
  int ui_width = 0, ui_height = 0;
};

struct screen_rect {
  int x = 0, y = 0, width = 0, height = 0;  // from the top-left corner
};
struct window_extent {
  int width = 0, height = 0;  // the drawable
  screen_rect visible;        // the part of it on the screen
};

// The part of a window of that size at (x, y) that a screen of that size
// shows, in the window's own coordinates; all of it when none shows.
screen_rect visible_part(int width, int height, int x, int y, int screen_width, int screen_height);

// The viewport and UI size for a window of that size; the viewport is at
// least one pixel each way, so the scale is above 0.
screen_layout letterbox(int window_width, int window_height);

// "Auto" or a text without 'x' gives (0, 0); otherwise both sides of the
// first 'x' read as strtol reads them. Zero asks screen_open to choose.
std::pair<int, int> parse_screen_res(const std::string& text);

// Why the video driver SDL started shows the player nothing, or "" when it
// shows a window. Without a display SDL falls back to a driver that draws
// unseen ("offscreen", "dummy"); one that SDL_VIDEODRIVER names is the
// user's choice and is kept. Asked after SDL's video is up.
std::string missing_display_reason();

// Opens the window and its GL context, letterboxes, sets the swap interval
// by the option vsync_type and the GL defaults, starts GLEW. 0, or -1 after
// a '*' line when there is no window, no context or no GLEW.
int screen_open(int display_id, int width, int height, bool fullscreen);

// Reads the window's real size (and, full screen, the part of it on the
// screen) and lays the viewport and UI out in it; logs the result.
void screen_fit_window();
// After the window changed size: fits it again and gives GL the new
// viewport and the scene's projection.
void screen_resized();

// When the window was destroyed from outside: lets SDL forget it while X
// errors are still caught. SDL_Quit hands errors back to Xlib's default
// handler, which would end the process on those of a window still known.
void screen_release_lost_window();

// A stored colour only; the GL clear colour is set by whoever clears.
void screen_set_clear_color(float red, float green, float blue, float alpha);
std::array<float, 4> screen_get_clear_color();

// Shows the frame drawn last, once.
void swap_window_deferred();
