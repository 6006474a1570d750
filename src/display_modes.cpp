/*
 * Starts SDL's video, copies each mode it can query into the caller's list, logs it and shuts SDL
 * down.
 */
#include "display_modes.h"

#include <SDL.h>

#include "util/log.h"

void init_close_sdl_and_get_display_modes(int32_t display_index, std::vector<display_mode>& modes) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    log_line('*', "init close sdl and get display modes fatal: could not initialize SDL video");
    return;
  }
  // A negative count signals an error; the loop then doesn't run and the list ends up empty.
  int count = SDL_GetNumDisplayModes(display_index);
  log_line('-', "init close sdl and get display modes: ", count, " display modes for display ", display_index);
  modes.clear();
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display_index, i, &mode) != 0) {
      log_line('-', "--- mode ", i, ": couldn't query");
      // A failed mode leaves no gap, so positions in the list can differ from SDL's mode indexes.
      continue;
    }
    display_mode record;
    record.width = mode.w;
    record.height = mode.h;
    record.bits_per_pixel = static_cast<uint8_t>(SDL_BITSPERPIXEL(mode.format));
    modes.push_back(record);
    log_line('-', "--- mode ", i, ": ", record.width, ", ", record.height, ", bpp ",
             static_cast<int>(record.bits_per_pixel));
  }
  SDL_Quit();
}
