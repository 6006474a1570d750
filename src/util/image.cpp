#include "util/image.h"

#include "util/log.h"

vecco<float, 4> image::get_pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {{1, 1, 1, 1}};
  return pixels[static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y)];
}

ref<image> image_from_sdl_surface(SDL_Surface* surface) {
  if (!surface) return ref<image>();
  const int bits = surface->format->BitsPerPixel;
  if (bits != 24 && bits != 32) {
    log_line('*', "image load fatal: unsupported BPP ", bits);
    return ref<image>();
  }
  ref<image> result(new image);
  image& img = *result;
  img.width = surface->w;
  img.height = surface->h;
  const size_t w = static_cast<size_t>(surface->w > 0 ? surface->w : 0);
  const size_t h = static_cast<size_t>(surface->h > 0 ? surface->h : 0);
  img.pixels.assign(w * h, vecco<float, 4>{{0, 0, 0, 0}});

  const size_t stride = bits / 8;
  // Rows are walked by the pitch: a 24-bit surface pads its rows to four bytes.
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  const auto* base = static_cast<const uint8_t*>(surface->pixels);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* p = base + y * static_cast<size_t>(surface->pitch);
    for (size_t x = 0; x < w; ++x, p += stride) {
      vecco<float, 4>& out = img.pixels[x + w * y];
      out[0] = p[0] / 255.0f;
      out[1] = p[1] / 255.0f;
      out[2] = p[2] / 255.0f;
      out[3] = stride == 4 ? p[3] / 255.0f : 1.0f;
    }
  }
  if (locked) SDL_UnlockSurface(surface);
  return result;
}
