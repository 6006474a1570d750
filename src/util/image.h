#pragma once
// A picture kept on the CPU as float RGBA, for code that looks colours up by
// position (sky, day-time lights, colour swatches).
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class image {
 public:
  TRACED_CLASS(image);
  int32_t width = 0;
  int32_t height = 0;
  // Row after row: pixel (x, y) at x + width * y; channels 0 to 1.
  std::vector<vecco<float, 4>> pixels;

  // White outside the image.
  vecco<float, 4> get_pixel(int32_t x, int32_t y) const;
};

// Reads 24- and 32-bit surfaces, bytes in memory order (red first); any
// other depth gives an empty handle. The surface stays the caller's.
ref<image> image_from_sdl_surface(SDL_Surface* surface);
