#pragma once
// One GL 2D texture with its size, format and sampling settings. GL names
// and enums are held as the 32-bit values they are, so that this header
// needs no GL header and may come before any.
#include <cstdint>

#include "util/ref.h"
#include "util/tracer.h"

class texture {
 public:
  TRACED_CLASS(texture);
  uint32_t gl_name = 0;  // what drawing code binds; 0 = none
  int32_t width = 0;
  int32_t height = 0;
  double width_d = 0;
  double height_d = 0;
  double scale = 0;
  uint32_t own_name = 0;  // generated here and deleted with the object
  uint32_t format = 0;
  uint32_t pixel_type = 0;
  int32_t bpp = 0;
  bool nearest = false;
  bool clamp = false;
  uint32_t mag_filter = 0;
  uint32_t min_filter = 0;
  uint32_t wrap = 0;

  texture() = default;
  texture(const texture&) = delete;
  texture& operator=(const texture&) = delete;
  virtual ~texture();

  void init_blank(int32_t width, int32_t height, uint32_t format, uint32_t pixel_type, bool nearest, bool clamp);
  // Pixels: width x height x 4 bytes, first row at t = 0.
  void upload(const unsigned char* pixels, int32_t width, int32_t height, uint32_t format, bool nearest, bool clamp);
  void set_parameters(uint32_t wrap_s, uint32_t wrap_t, uint32_t mag, uint32_t min);
  void generate_name();
  void init_empty(int32_t width, int32_t height, uint32_t format, bool nearest, bool clamp);
  void bind_unit0();
};

// Never empty. The caller keeps its pixels.
ref<texture> create_texture(const unsigned char* pixels, int32_t width, int32_t height, uint32_t format, bool nearest,
                            bool clamp);
