// The demo's colours as a capture of its window shows them, for the tests
// that look for its figures and props on screen.
#pragma once

#include <cstdint>

#include "blackbox/window_pixels.h"

// The player's red coat (the roof's red tiles are cut away inside).
inline bool player_red(uint32_t p) { return red(p) > 110 && green(p) < 70 && blue(p) < 70; }
// The guide's purple.
inline bool guide_magenta(uint32_t p) { return red(p) > 110 && blue(p) > 110 && green(p) < 80; }
// The campfire's flames.
inline bool flame_orange(uint32_t p) { return red(p) > 200 && green(p) > 70 && green(p) < 200 && blue(p) < 90; }
