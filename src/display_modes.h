#pragma once
// The video modes of one display, listed for the setup launcher before the
// game itself starts SDL.
#include <cstdint>
#include <vector>

struct display_mode {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bits_per_pixel = 0;
};

// Replaces `modes` with the modes SDL reports for the display, in SDL's
// order. SDL's video is brought up only for the listing and shut down again;
// when it cannot start, `modes` keeps what it held.
void init_close_sdl_and_get_display_modes(int32_t display_index, std::vector<display_mode>& modes);
