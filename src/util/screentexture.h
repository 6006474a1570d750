#pragma once
// A copy of the frame drawn so far, in a power-of-two luminance texture, for
// full-screen lens effects that draw the scene again on top of itself.
#include <cstdint>

class screentexture {
 public:
  uint32_t gl_name = 0;  // 0 = none
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  int32_t tex_width = 0;
  int32_t tex_height = 0;

  screentexture() = default;
  screentexture(const screentexture&) = delete;
  screentexture& operator=(const screentexture&) = delete;
  virtual ~screentexture();

  // Follows the viewport size; the texture is remade only when its
  // power-of-two size changes.
  void update_size();
  void create_gl_texture();
  void grab();
  // sx, sy: the extent of the texture coordinates given (0 = the viewport's).
  void bind(double sx, double sy);
  void unbind();
  void release();
};
