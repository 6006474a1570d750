// Reading a captured window by colour: the channels of a pixel, and where
// and how often a colour shows in a box of the picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "blackbox/x_window.h"

inline int red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
inline int green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
inline int blue(uint32_t p) { return static_cast<int>(p & 255); }

// The largest difference in any channel between two pixels.
inline int colour_step(uint32_t a, uint32_t b) {
  return std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

// How many pixels of the box [x0, x1) x [y0, y1) are of the colour.
template <typename Is>
int count_colour(const window_image& image, int x0, int y0, int x1, int y1, Is is) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += is(image.at(x, y));
  return n;
}

// The middle of the pixels of a colour in the box, or false when none are there.
template <typename Is>
bool find_colour(const window_image& image, int x0, int y0, int x1, int y1, Is is, int& x, int& y) {
  long sx = 0, sy = 0, n = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px)
      if (is(image.at(px, py))) {
        sx += px;
        sy += py;
        ++n;
      }
  if (n == 0) return false;
  x = static_cast<int>(sx / n);
  y = static_cast<int>(sy / n);
  return true;
}

// The same over the whole picture.
template <typename Is>
bool find_colour(const window_image& image, Is is, int& x, int& y) {
  return find_colour(image, 0, 0, image.width, image.height, is, x, y);
}
