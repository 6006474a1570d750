/*
 * Turns PNG bytes into RGBA pixels or SDL surfaces through libpng, and writes RGBA pixels out as
 * PNG files. Loading from a path reads the whole file into memory first; the surface loader then
 * builds on the raw decoder, which pulls its bytes through a read callback. Float colours are
 * packed into 32-bit values and leave by the same writer as ready pixels. libpng reports errors by
 * longjmp, so the decoder and the writer each set a return point before any reading or writing and
 * release what they hold there.
 */
#include "util/png_codec.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/filesys.h"
#include "util/log.h"

namespace {

// The state of one decode from memory.
struct png_memory_source {
  const unsigned char* data;
  size_t size;
  // Offset of the next byte to hand out; it advances in step with consumed, from which the bytes
  // left are worked out.
  size_t position;
  size_t consumed;
};

void png_memory_read(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<png_memory_source*>(png_get_io_ptr(png));
  // Consumed never passes size, so the subtraction cannot wrap, whereas consumed + n could.
  // png_error does not return, so a short read copies nothing.
  if (source->size - source->consumed < n) {
    log_line('!', "load png block io read fn warning: tried to read past end of buffer");
    png_error(png, "tried to read past end of buffer");
  }
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  source->consumed += n;
}

// Deflate packs at most 1032 bytes into one; a header promising more pixel
// bytes than that has no data for them, whatever the allocation would cost.
bool pixels_fit_data(png_uint_32 width, png_uint_32 height, int channels, size_t size) {
  // Worked in double, since the product of two 32-bit sizes and the channels could overflow an
  // integer. For 100 bytes of data the bound is 107296, so a 200 x 200 RGBA header, needing
  // 160000, is refused.
  const double needed = static_cast<double>(width) * height * channels;
  return needed <= static_cast<double>(size) * 1032.0 + 4096.0;
}

// Frees the table alone: its entries point into the one pixel block, which has its own owner.
void free_row_table(png_bytep* rows) { std::free(rows); }

// libpng's own handlers print every error and warning to stderr; the codec
// logs its own line for each failure, so these only return to its setjmp.
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet_warning(png_structp, png_const_charp) {}

}  // namespace

int load_png_from_memory_raw_rgba32(const void* data, size_t size, unsigned char** pixels_out, int* width_out,
                                    int* height_out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
  if (!png) {
    log_line('*', "load png from memory raw rgba32 fatal: png_create_read_struct failed");
    return -1;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    log_line('*', "load png from memory raw rgba32 fatal: png_create_info_struct failed");
    return -1;
  }

  // Changed after setjmp and read after a longjmp: kept out of registers.
  unsigned char* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  png_memory_source source{static_cast<const unsigned char*>(data), size, 0, 0};

  // Any png_error below lands here. Both pointers start null and free accepts null, so this works
  // whether the failure comes before, between or after the allocations.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(pixels);
    free_row_table(rows);
    log_line('*', "load png from memory raw rgba32 fatal: error loading png file (setjmp failed); freed ", 0, " bytes");
    return -1;
  }

  png_set_read_fn(png, &source, png_memory_read);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  int channels = png_get_channels(png, info);

  // The bit left over by the mask is the palette one: type 3 leaves 1 and is refused, while 0, 2,
  // 4 and 6 leave 0 and pass.
  if (color_type & ~(PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA)) {
    png_destroy_read_struct(&png, &info, nullptr);
    log_line('*', "load png from memory raw rgba32 fatal: color type ", color_type,
             " not supported (must be RGBA or RGB or GRAY)");
    return -1;
  }
  // The widening below takes one byte per sample, so grey files of 1, 2 or 4 bits are refused as
  // well as 16-bit ones.
  if (bit_depth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    log_line('*', "load png from memory raw rgba32 fatal: bit depth ", bit_depth, " not supported (must be 8)");
    return -1;
  }
  if (!pixels_fit_data(width, height, channels, size)) {
    // The decode would run out of data; report it as it would, before any allocation.
    log_line('!', "load png block io read fn warning: tried to read past end of buffer");
    png_error(png, "tried to read past end of buffer");
  }

  // RGB gains an opaque fourth byte while it is read, so only the grey kinds need widening
  // afterwards. Transformations have to be set before png_read_update_info, which works out the
  // new row layout.
  if (color_type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Asked again because the filler changes it: now 4 for RGB and RGBA, 2 for grey with alpha, 1
  // for grey.
  channels = png_get_channels(png, info);

  // Four bytes per pixel whatever the file holds, so a grey row fills only the front of its space
  // and has room to widen.
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  pixels = static_cast<unsigned char*>(std::malloc(row_bytes * height));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * row_bytes;
  png_read_image(png, rows);

  // Widen in place from the last pixel back, so no byte is overwritten before it is read.
  if (channels == 2) {
    for (png_uint_32 y = 0; y < height; ++y) {
      unsigned char* row = rows[y];
      for (png_uint_32 x = width; x-- > 0;) {
        // Both samples are copied out first, because at x = 0 the target bytes 0 to 3 cover the
        // source bytes 0 and 1. At x = 1 bytes 2 and 3 go to 4 to 7, clear of the pixel still to
        // come.
        const unsigned char g = row[2 * x], a = row[2 * x + 1];
        row[4 * x] = g;
        row[4 * x + 1] = g;
        row[4 * x + 2] = g;
        row[4 * x + 3] = a;
      }
    }
  } else if (channels == 1) {
    // Grey files are masks: the level is the alpha of a white pixel.
    for (png_uint_32 y = 0; y < height; ++y) {
      unsigned char* row = rows[y];
      for (png_uint_32 x = width; x-- > 0;) {
        const unsigned char g = row[x];
        row[4 * x] = 255;
        row[4 * x + 1] = 255;
        row[4 * x + 2] = 255;
        row[4 * x + 3] = g;
      }
    }
  }

  // Only the row table goes; the pixel block passes to the caller.
  free_row_table(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *pixels_out = pixels;
  *width_out = static_cast<int>(width);
  *height_out = static_cast<int>(height);
  return 0;
}

SDL_Surface* load_png_from_memory_sdl_surface(const void* data, size_t size) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (load_png_from_memory_raw_rgba32(data, size, &pixels, &width, &height) != 0) {
    log_line('*', "load png from memory sdl surface fatal: could not load png from data");
    return nullptr;
  }
  const Uint32 rmask = 0x000000FF, gmask = 0x0000FF00, bmask = 0x00FF0000, amask = 0xFF000000;
  // The wrapper uses the pixel block without copying or owning it, so the block must outlive it
  // and is freed separately.
  SDL_Surface* wrapper = SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, width * 4, rmask, gmask, bmask, amask);
  if (!wrapper) {
    std::free(pixels);
    log_line('*', "load png form memory sdl surface fatal: could not create sdl surface from loaded pixels data");
    return nullptr;
  }
  // The copy owns its memory and starts zeroed, so blending onto it adds nothing from below: a red
  // of 200 at alpha 128 comes out near 100.
  SDL_Surface* surface = SDL_CreateRGBSurface(0, width, height, 32, rmask, gmask, bmask, amask);
  // The wrapper blends by default: the copy holds each colour times its alpha.
  if (!surface || SDL_BlitSurface(wrapper, nullptr, surface, nullptr) != 0) {
    log_line('!', "load png from memory sdl surface warning: could not blit to surface");
    log_line('!', "--- ", SDL_GetError());
  }
  SDL_FreeSurface(wrapper);
  std::free(pixels);
  return surface;
}

SDL_Surface* load_png_from_file_sdl_surface(const std::string& path) {
  const std::string bytes = read_file_into_string(path);
  // An empty result counts as a failed load, so a file of zero length ends here too.
  if (bytes.empty()) {
    log_line('*', "load png from file sdl surface fatal: couldn't load ``", path, "''");
    return nullptr;
  }
  return load_png_from_memory_sdl_surface(bytes.data(), bytes.size());
}

void save_png_file(const std::string& path, int width, int height, const uint32_t* pixels, png_rows filtering) {
  // A negative size becomes 0, which libpng refuses in png_set_IHDR; that leads to the error
  // branch and no file remains.
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  std::vector<png_bytep> rows(h);
  // The rows point into the caller's pixels, which are only read; the cast is there because
  // libpng's row type is not const. With w = 2, row 1 starts at byte 8.
  for (size_t i = 0; i < h; ++i)
    rows[i] = const_cast<png_bytep>(reinterpret_cast<const unsigned char*>(pixels)) + i * w * 4;

  // Opening empties a file already at this path, so after a later failure neither the old image
  // nor a new one is left.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    log_line('*', "save png file: could not open ``", path, "'' for writing");
    return;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
  if (!png) {
    log_line('*', "save png file fatal: could not create write struct");
    std::fclose(file);
    std::remove(path.c_str());
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    log_line('*', "save png file fatal: could not create info struct");
    std::fclose(file);
    std::remove(path.c_str());
    return;
  }
  // A libpng error (a bad size, a full disk) comes back here; no half file is left.
  if (setjmp(png_jmpbuf(png))) {
    // png, info and file are set before setjmp and not changed after it, so they still hold their
    // values after the jump.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(path.c_str());
    log_line('*', "save png file fatal: error writing ``", path, "''");
    return;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (filtering == png_rows::unfiltered) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose writes out what stdio still buffers, so a full disk may show only here, after libpng
  // has finished without error.
  if (std::fclose(file) != 0) {
    std::remove(path.c_str());
    log_line('*', "save png file fatal: error writing ``", path, "''");
  }
}

namespace {

uint32_t channel_byte(float value) {
  // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127, and 1.0 gives 255. Testing
  // the range first matters, as casting a float value that does not fit is undefined.
  const double scaled = static_cast<double>(value) * 255.0;
  if (!(scaled > 0)) return 0;  // negative or not a number
  if (scaled >= 256) return 255;
  return static_cast<uint32_t>(scaled);
}

}  // namespace

void save_png_file_from_colors(const std::string& path, int width, int height,
                               const std::vector<vecco<float, 4>>& colors, png_rows filtering) {
  // The signs are tested first, since a negative size cast to size_t would become huge.
  if (width < 0 || height < 0 || colors.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    log_line('*', "save png file: W * H does not equal color data size");
    return;
  }
  std::vector<uint32_t> pixels(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    const vecco<float, 4>& c = colors[i];
    // Opaque red (1, 0, 0, 1) packs to 0xFF0000FF. channel_byte returns an unsigned value, so
    // shifting 255 up by 24 stays defined.
    pixels[i] = channel_byte(c[0]) | channel_byte(c[1]) << 8 | channel_byte(c[2]) << 16 | channel_byte(c[3]) << 24;
  }
  save_png_file(path, width, height, pixels.data(), filtering);
}

void load_png_open() { log_line('-', "load png open"); }

void close_load_png() { log_line('-', "close load png"); }
