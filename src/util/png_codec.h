#pragma once
// PNG decoding from memory (for textures, images and the window icon) and
// PNG writing (screenshots, and the images the build generates).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/vecco.h"

// 8-bit grey, grey+alpha, RGB and RGBA files; palettes and 16-bit channels
// are refused. On success *pixels is a malloc'd block of width x height RGBA
// bytes, top row first, that the caller frees; 0. On failure -1, outputs untouched.
int load_png_from_memory_raw_rgba32(const void* data, size_t size, unsigned char** pixels, int* width, int* height);

// A 32-bit surface (red in the lowest byte) with the colours multiplied by
// alpha; null on failure. The caller frees it with SDL_FreeSurface.
SDL_Surface* load_png_from_memory_sdl_surface(const void* data, size_t size);
SDL_Surface* load_png_from_file_sdl_surface(const std::string& path);

// How the rows of a written file are filtered before compression: as libpng
// chooses, which keeps screenshots of the rendered world small, or not at
// all, which decodes two to three times as fast. Of the 31 images the build
// generates, 24 come out smaller unfiltered (the large ones by 1 to 11%);
// 7 small ones grow, the sky's and the daylight's colour ramps most (the
// daylight's ambient one from 172 to 666 bytes), by 2.3 KB together. All 31
// come to 303 KB against 322 KB filtered. They are decoded at every start,
// where the large ones cost the time, so the build writes them unfiltered.
enum class png_rows { filtered, unfiltered };

// Pixels: width x height values, top row first, red in the lowest byte.
void save_png_file(const std::string& path, int width, int height, const uint32_t* pixels,
                   png_rows rows = png_rows::filtered);
// Colours: width x height float RGBA, clamped to 0..255 per channel.
void save_png_file_from_colors(const std::string& path, int width, int height,
                               const std::vector<vecco<float, 4>>& colors, png_rows rows = png_rows::filtered);

void load_png_open();
void close_load_png();
