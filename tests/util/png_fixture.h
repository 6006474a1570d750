#pragma once
// Writes small PNG files in memory with libpng, so every colour type and
// depth the tests need is made on the spot.
#include <png.h>

#include <string>
#include <vector>

struct png_fixture {
  int width = 1;
  int height = 1;
  int color_type = PNG_COLOR_TYPE_RGBA;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<unsigned char> bytes;  // rows packed as libpng takes them
  std::vector<png_color> palette;    // for PNG_COLOR_TYPE_PALETTE
};

inline std::string encode_png(const png_fixture& f) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  std::vector<png_bytep> rows(f.height);
  const size_t row_bytes = f.bytes.size() / f.height;
  for (int y = 0; y < f.height; ++y) rows[y] = const_cast<png_bytep>(f.bytes.data()) + y * row_bytes;
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA file of the given pixels (width x height x 4 bytes).
inline std::string rgba_png(int width, int height, const std::vector<unsigned char>& pixels) {
  png_fixture f;
  f.width = width;
  f.height = height;
  f.bytes = pixels;
  return encode_png(f);
}
