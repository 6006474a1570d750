#pragma once
// The control loop: once a frame it rebuilds the game when a reset is
// pending, takes the frame time from the play controller, advances the
// current play mode in bounded steps, shows the previous frame and draws the
// next, advances the audio, takes a screenshot when asked and hands the
// window events to the mode. It runs until quit_flag or io_failure_flag.
#include <cstdint>
#include <lua.hpp>
#include <vector>

#include "util/rngen.h"

class play;

// How one frame's time becomes play-mode updates.
struct frame_steps {
  int count = 0;
  double step = 0.0;
};

// 0.75 of the frame time in equal steps of at most 0.05 s, at most three of
// them (the rest is dropped); one step of 0 after an area change; one step
// of the whole scaled time with goslow.
frame_steps plan_frame_steps(double dt, bool zero_step, bool goslow);

// Frame-buffer rows (RGB, bottom row first, tightly packed) as pixels for
// the PNG writer: top row first, red in the lowest byte, alpha 255.
std::vector<uint32_t> screenshot_pixels(const unsigned char* rgb, int width, int height);

// The next screenshot's number; the first is 1000000.
extern int screenshot_counter;

class control_loop {
 public:
  // The screenshot stream is seeded with the calendar time.
  control_loop();

  void run(lua_State* L);
  void frame(lua_State* L);

  // Seconds of frame time until the next screenshot.
  double screenshot_timer = 20.0;
  rngen screenshot_stream;

 private:
  void reset(lua_State* L);
  void take_screenshot_when_due(double dt);
  void handle_events(play* mode);
};

// Reads the viewport's picture and writes
// "build/screenshots/frame<screenshot_counter>.png"; the counter advances
// whether or not the file could be written.
void take_screenshot();
